#pragma once
// The five control buttons under the path line: choose and find the orbit
// file, check, apply, remove. They wrap into fewer columns as the window
// narrows.
#include <QWidget>
#include <array>
#include <functional>

#include "text/language.hpp"

class QPushButton;

namespace larkspan::gui {

// Columns of the button grid for a window width.
int control_columns(int width);

class ControlButtons : public QWidget {
    Q_OBJECT
public:
    enum Button { choose, search, load, apply, remove, COUNT };
    using Commands = std::array<std::function<void()>, COUNT>;

    ControlButtons(Language language, const Commands& commands, QWidget* parent);

    // Places the buttons in the columns a window of `width` has room for.
    void lay_out(int width);

    QPushButton* button(Button which) const { return buttons_[which]; }
    const std::array<QPushButton*, COUNT>& buttons() const { return buttons_; }

private:
    std::array<QPushButton*, COUNT> buttons_{};
};

}  // namespace larkspan::gui
