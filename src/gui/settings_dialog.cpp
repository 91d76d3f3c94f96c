#include "gui/settings_dialog.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/dialogs.hpp"
#include "gui/hover.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "source/service_url.hpp"

namespace larkspan::gui {
namespace {

// Each interface language by its own name, in the order of Language.
constexpr Texts LANGUAGE_NAMES = {"Deutsch", "English"};
static_assert(in_every_language(LANGUAGE_NAMES), "every language needs its own name");

QPushButton* hover_button(QWidget* parent, const QString& text, const QString& help_text) {
    auto* button = new QPushButton(text, parent);
    new HoverHelp(button, help_text);
    return button;
}

// An entry or box wide enough for `chars` average characters.
void set_char_width(QWidget* widget, int chars) {
    widget->setMinimumWidth(widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12);
}

}  // namespace

SettingsDialog::SettingsDialog(WindowContext& context, std::function<void()> saved)
    : QDialog(&context.window()), context_(context), saved_(std::move(saved)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(context.text(Tx::settings));
    const Settings& s = context.settings();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Not resizable: the dialog keeps the size of its contents.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* frame = new QFrame(this);
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);

    grid->addWidget(new QLabel("CUSTOM.ORB:", frame), 0, 0, Qt::AlignLeft);
    path_edit_ = new QLineEdit(QString::fromStdString(custom_orb(s, OnOtherType::empty)), frame);
    path_edit_->setObjectName("path_edit");
    set_char_width(path_edit_, 58);
    grid->addWidget(path_edit_, 1, 0);
    auto* pick_button = hover_button(frame, context.text(Tx::select),
                                     context.text(Tx::selects_orbit_file_configured_under));
    pick_button->setObjectName("pick_button");
    auto* pick_cell = new QHBoxLayout();
    pick_cell->setContentsMargins(6, 0, 0, 0);
    pick_cell->addWidget(pick_button);
    grid->addLayout(pick_cell, 1, 1);
    connect(pick_button, &QPushButton::clicked, this, &SettingsDialog::pick_file);

    auto* source_label = new QLabel(
        context.text(Tx::source_hint), frame);
    source_label->setContentsMargins(0, 10, 0, 0);
    grid->addWidget(source_label, 2, 0, Qt::AlignLeft);
    url_edit_ = new QLineEdit(QString::fromStdString(shown_source_url(s)), frame);
    url_edit_->setObjectName("url_edit");
    set_char_width(url_edit_, 68);
    grid->addWidget(url_edit_, 3, 0, 1, 2);

    immediate_box_ = new QCheckBox(context.text(Tx::immediately_apply_all_new_and), frame);
    immediate_box_->setObjectName("immediate_box");
    immediate_box_->setChecked(immediate_update(s));
    new HoverHelp(immediate_box_,
                  context.text(Tx::applies_all_new_and_changed));
    auto* immediate_cell = new QVBoxLayout();
    immediate_cell->setContentsMargins(0, 10, 0, 4);
    immediate_cell->addWidget(immediate_box_, 0, Qt::AlignLeft);
    grid->addLayout(immediate_cell, 4, 0, 1, 2);

    retain_box_ = new QCheckBox(context.text(Tx::retain_obsolete_orbits_until_they), frame);
    retain_box_->setObjectName("retain_box");
    retain_box_->setChecked(retain_obsolete(s));
    new HoverHelp(retain_box_, context.text(Tx::keeps_orbits_of_objects_no));
    auto* retain_cell = new QVBoxLayout();
    retain_cell->setContentsMargins(0, 0, 0, 10);
    retain_cell->addWidget(retain_box_, 0, Qt::AlignLeft);
    grid->addLayout(retain_cell, 5, 0, 1, 2);

    grid->addWidget(new QLabel(context.text(Tx::language), frame), 6, 0, Qt::AlignLeft);
    language_box_ = new QComboBox(frame);
    language_box_->setObjectName("language_box");
    for (const char* name : LANGUAGE_NAMES) language_box_->addItem(QString::fromUtf8(name));
    language_box_->setEditable(false);
    language_box_->setCurrentIndex(static_cast<int>(context.language()));
    set_char_width(language_box_, 14);
    grid->addWidget(language_box_, 6, 1, Qt::AlignLeft);

    const WatchSettings watch = watch_settings(s);
    auto* watch_group = new QGroupBox(context.text(Tx::night_watch_group), frame);
    new HoverHelp(watch_group, context.text(Tx::watch_settings_hint));
    auto* watch_grid = new QGridLayout(watch_group);
    const auto spin = [&](const char* name, int low, int high, int value) {
        auto* box = new QSpinBox(watch_group);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setValue(value);
        set_char_width(box, 6);
        return box;
    };
    watch_interval_ = spin("watch_interval", 1, 120, watch.interval_minutes);
    watch_grid->addWidget(new QLabel(context.text(Tx::watch_interval_minutes), watch_group), 0, 0);
    watch_grid->addWidget(watch_interval_, 0, 1, Qt::AlignLeft);
    watch_priority_ = spin("watch_priority", 0, 100, watch.notify_priority);
    watch_grid->addWidget(new QLabel(context.text(Tx::watch_notify_priority), watch_group), 1, 0);
    watch_grid->addWidget(watch_priority_, 1, 1, Qt::AlignLeft);
    watch_apply_ = new QCheckBox(context.text(Tx::watch_apply_automatically), watch_group);
    watch_apply_->setObjectName("watch_apply");
    watch_apply_->setChecked(watch.apply);
    watch_grid->addWidget(watch_apply_, 2, 0, 1, 2);
    watch_sound_ = new QCheckBox(context.text(Tx::watch_sound), watch_group);
    watch_sound_->setObjectName("watch_sound");
    watch_sound_->setChecked(watch.sound);
    watch_grid->addWidget(watch_sound_, 3, 0, 1, 2);
    watch_grid->setColumnStretch(2, 1);
    auto* watch_cell = new QVBoxLayout();
    watch_cell->setContentsMargins(0, 10, 0, 4);
    watch_cell->addWidget(watch_group);
    grid->addLayout(watch_cell, 7, 0, 1, 2);

    auto* save_button = hover_button(frame, context.text(Tx::save), context.text(Tx::saves_paths_and_update_settings));
    save_button->setObjectName("save_button");
    auto* cancel_button = hover_button(frame, context.text(Tx::cancel),
                                       context.text(Tx::closes_dialog_without_saving_changes));
    cancel_button->setObjectName("cancel_button");
    grid->addWidget(save_button, 8, 0, Qt::AlignRight);
    auto* cancel_cell = new QVBoxLayout();
    cancel_cell->setContentsMargins(0, 8, 0, 8);
    cancel_cell->addWidget(cancel_button, 0, Qt::AlignRight);
    grid->addLayout(cancel_cell, 8, 1);
    connect(save_button, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a field must not press a button (the first would open the file picker).
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void SettingsDialog::pick_file() {
    const QString chosen = context_.dialogs().open_file(this, QString(), QString());
    if (!chosen.isEmpty()) path_edit_->setText(chosen);
}

void SettingsDialog::save() {
    Settings& s = context_.settings();
    set_custom_orb(s, path_edit_->text().trimmed().toStdString());
    set_source_url(s, url_edit_->text().trimmed().toStdString());
    set_immediate_update(s, immediate_box_->isChecked());
    set_retain_obsolete(s, retain_box_->isChecked());
    set_interface_language(s, static_cast<Language>(language_box_->currentIndex()));
    WatchSettings watch = watch_settings(s);
    watch.interval_minutes = watch_interval_->value();
    watch.apply = watch_apply_->isChecked();
    watch.notify_priority = watch_priority_->value();
    watch.sound = watch_sound_->isChecked();
    set_watch_settings(s, watch);
    drop_retired_settings(s);
    if (!context_.save_or_report(this)) return;
    close();
    // Every window the old texts built goes: this dialog, the other dialogs,
    // menus and widgets. Deleted later, as this dialog is still in its handler.
    for (QWidget* child : context_.window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            child->hide();
            child->deleteLater();
        }
    }
    saved_();
}

}  // namespace larkspan::gui
