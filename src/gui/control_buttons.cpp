#include "gui/control_buttons.hpp"

#include <QGridLayout>
#include <QPushButton>

#include "gui/desktop.hpp"
#include "gui/texts.hpp"

namespace larkspan::gui {

int control_columns(int width) {
    if (width >= 1000) return 5;
    if (width >= 700) return 3;
    return 2;
}

ControlButtons::ControlButtons(Language language, const Commands& commands, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Each button's title and hover text, in button order.
    constexpr std::pair<Tx, Tx> TEXTS_OF[COUNT] = {
        {Tx::choose, Tx::selects_tycho_orbit_file},
        {Tx::search, Tx::finds_tycho_and_reads_its},
        {Tx::load, Tx::validates_orbfeed_freshness_before_loading},
        {Tx::apply_button, Tx::writes_only_selected_new_or},
        {Tx::remove_button, Tx::removes_selected_obsolete_orbits_after},
    };
    for (std::size_t i = 0; i < COUNT; ++i) {
        const auto& [title, hint] = TEXTS_OF[i];
        buttons_[i] = make_button(this, ui_text(title, language), ui_text(hint, language));
        connect(buttons_[i], &QPushButton::clicked, this, [command = commands[i]] { command(); });
    }
}

void ControlButtons::lay_out(int width) {
    auto* grid = static_cast<QGridLayout*>(layout());
    for (QPushButton* button : buttons_) grid->removeWidget(button);
    const int columns = control_columns(width);
    for (int c = 0; c < COUNT; ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
    for (int i = 0; i < COUNT; ++i) {
        grid->addWidget(buttons_[static_cast<std::size_t>(i)], i / columns, i % columns);
    }
}

}  // namespace larkspan::gui
