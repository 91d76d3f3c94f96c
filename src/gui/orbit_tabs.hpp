#pragma once
// The window's tabs: new and updated orbits, the stored orbits, the stale
// ones, and the envelope's result once there is one. List lines carry their
// key, so a selection is read as keys.
#include <QPointer>
#include <QTabWidget>
#include <string>
#include <vector>

#include "gui/tonight_tab.hpp"
#include "text/language.hpp"

class QListWidget;

namespace larkspan {
struct Comparison;
struct OrbitFile;
}

namespace larkspan::gui {

class StoredOrbitsTable;

class OrbitTabs : public QTabWidget {
    Q_OBJECT
public:
    OrbitTabs(Language language, QWidget* parent);

    // The lists of a comparison: new and updated keys in the first tab,
    // stale keys in the third, each with a line saying so when empty.
    void show_comparison(const Comparison& comparison);
    // The stored orbits tab filled from the file the comparison read.
    void show_stored(const OrbitFile& file);

    // Selected keys in list order, each once; lines without a key do not count.
    std::vector<std::string> selected_update_keys() const;
    std::vector<std::string> selected_stale_keys() const;
    void select_all_updates();
    // Selects everything in the tab shown; the envelope tab has nothing to select.
    void select_all_shown();

    // The envelope's result tab replaces the earlier one and is shown.
    void show_envelope_tab(QWidget* tab, const QString& title);
    // Absent until the first result.
    QWidget* envelope_tab() const { return envelope_tab_; }
    // Tonight's plan beside the envelope's tab, replacing the earlier one;
    // null drops the earlier one (a run without a plan to show).
    void show_tonight_tab(TonightTab* tab, const QString& title);
    TonightTab* tonight_tab() const { return tonight_tab_; }
    // The night watch's events, replacing the earlier list; not shown by itself.
    void show_events_tab(QWidget* tab, const QString& title);
    QWidget* events_tab() const { return events_tab_; }

    QListWidget* update_list() const { return update_list_; }
    StoredOrbitsTable& stored() const { return *stored_; }
    QListWidget* stale_list() const { return stale_list_; }

private:
    QListWidget* list_tab(const QString& title, const QString& hint);

    Language language_;
    QListWidget* update_list_ = nullptr;
    StoredOrbitsTable* stored_ = nullptr;
    QListWidget* stale_list_ = nullptr;
    QPointer<QWidget> envelope_tab_;
    QPointer<TonightTab> tonight_tab_;
    QPointer<QWidget> events_tab_;
};

// One line of the first tab: the tag padded to 9 characters, a blank, the key.
QString update_line(const std::string& key, bool is_new, Language language);

}  // namespace larkspan::gui
