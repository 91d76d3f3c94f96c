#pragma once
// The settings dialog: orbit file, source URL, immediate update, retention
// and language. Saving rebuilds the whole window in the chosen language.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace larkspan::gui {

class WindowContext;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the settings as they are now; not modal, one more per call.
    // `saved` runs once the settings are stored: the window rebuilds and checks.
    SettingsDialog(WindowContext& context, std::function<void()> saved);

    // Save: stores the fields, rebuilds the window and checks again. Stays
    // open, with nothing rebuilt, when the settings file cannot be written.
    void save();
    // The file-pick button: a chosen file replaces the path text.
    void pick_file();

private:
    QLineEdit* path_edit_ = nullptr;
    QLineEdit* url_edit_ = nullptr;
    QCheckBox* immediate_box_ = nullptr;
    QCheckBox* retain_box_ = nullptr;
    QComboBox* language_box_ = nullptr;
    QSpinBox* watch_interval_ = nullptr;
    QCheckBox* watch_apply_ = nullptr;
    QSpinBox* watch_priority_ = nullptr;
    QCheckBox* watch_sound_ = nullptr;
    WindowContext& context_;
    std::function<void()> saved_;
};

}  // namespace larkspan::gui
