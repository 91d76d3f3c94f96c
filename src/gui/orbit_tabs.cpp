#include "gui/orbit_tabs.hpp"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/orbit_file.hpp"
#include "gui/desktop.hpp"
#include "gui/stored_orbits_table.hpp"
#include "gui/texts.hpp"
#include "gui/tonight_tab.hpp"

namespace larkspan::gui {
namespace {

// A list line that carries its key.
void add_key_line(QListWidget* list, const QString& text, const std::string& key) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, QString::fromStdString(key));
}

// The keys of the selected lines in list order (the selection itself is kept
// in click order); lines without a key, such as the "none" line, do not count.
std::vector<std::string> selected_keys(const QListWidget* list) {
    std::vector<std::string> keys;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        const QVariant key = item->data(Qt::UserRole);
        if (!item->isSelected() || !key.isValid()) continue;
        std::string text = key.toString().toStdString();
        if (std::find(keys.begin(), keys.end(), text) == keys.end()) keys.push_back(std::move(text));
    }
    return keys;
}

}  // namespace

QString update_line(const std::string& key, bool is_new, Language language) {
    const QString tag = ui_text(is_new ? Tx::tag_new : Tx::tag_updated, language);
    return tag.leftJustified(9, ' ') + " " + QString::fromStdString(key);
}

OrbitTabs::OrbitTabs(Language language, QWidget* parent) : QTabWidget(parent), language_(language) {
    update_list_ = list_tab(ui_text(Tx::tab_updates, language), ui_text(Tx::tab_wait, language));
    stored_ = new StoredOrbitsTable(language, this);
    addTab(stored_, ui_text(Tx::tab_stored, language));
    stale_list_ = list_tab(ui_text(Tx::tab_stale, language), ui_text(Tx::tab_wait, language));
}

QListWidget* OrbitTabs::list_tab(const QString& title, const QString& hint) {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(hint, tab), 0, Qt::AlignLeft);
    layout->addSpacing(5);
    auto* list = new QListWidget(tab);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setFont(fixed_font(10));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(list, 1);
    addTab(tab, title);
    return list;
}

void OrbitTabs::show_comparison(const Comparison& cmp) {
    update_list_->clear();
    stale_list_->clear();
    for (const auto& key : cmp.new_keys) add_key_line(update_list_, update_line(key, true, language_), key);
    for (const auto& key : cmp.changed) add_key_line(update_list_, update_line(key, false, language_), key);
    if (cmp.new_keys.empty() && cmp.changed.empty()) {
        update_list_->addItem(ui_text(Tx::no_new_or_newer_orbits, language_));
    }
    for (const auto& key : cmp.stale) add_key_line(stale_list_, QString::fromStdString(key), key);
    if (cmp.stale.empty()) stale_list_->addItem(ui_text(Tx::no_obsolete_orbits_are_available, language_));
}

void OrbitTabs::show_stored(const OrbitFile& file) {
    QWidget* shown = currentWidget();
    stored_->show_records(file, shown != nullptr && shown != stored_ ? shown->size() : QSize());
}

std::vector<std::string> OrbitTabs::selected_update_keys() const { return selected_keys(update_list_); }
std::vector<std::string> OrbitTabs::selected_stale_keys() const { return selected_keys(stale_list_); }

void OrbitTabs::select_all_updates() { update_list_->selectAll(); }

void OrbitTabs::select_all_shown() {
    switch (currentIndex()) {
        case 0: update_list_->selectAll(); break;
        case 1: stored_->table()->selectAll(); break;
        case 2: stale_list_->selectAll(); break;
        default:
            // The envelope tab has nothing to select; tonight's table has.
            if (tonight_tab_ && currentWidget() == tonight_tab_) tonight_tab_->select_all();
            break;
    }
}

void OrbitTabs::show_envelope_tab(QWidget* tab, const QString& title) {
    if (envelope_tab_) {
        removeTab(indexOf(envelope_tab_));
        envelope_tab_->deleteLater();
    }
    envelope_tab_ = tab;
    tab->setParent(this);
    addTab(tab, title);
    setCurrentWidget(tab);
}

void OrbitTabs::show_tonight_tab(TonightTab* tab, const QString& title) {
    if (tonight_tab_) {
        removeTab(indexOf(tonight_tab_));
        tonight_tab_->deleteLater();
    }
    tonight_tab_ = tab;
    if (!tab) return;
    tab->setParent(this);
    addTab(tab, title);
}

void OrbitTabs::show_events_tab(QWidget* tab, const QString& title) {
    const bool was_current = events_tab_ && currentWidget() == events_tab_;
    int index = -1;
    if (events_tab_) {
        index = indexOf(events_tab_);
        removeTab(index);
        events_tab_->deleteLater();
    }
    events_tab_ = tab;
    tab->setParent(this);
    // In its old place, so the user's view stays put.
    index = insertTab(index, tab, title);
    if (was_current) setCurrentIndex(index);
}

}  // namespace larkspan::gui
