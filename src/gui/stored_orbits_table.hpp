#pragma once
// The tab of the orbits stored in CUSTOM.ORB: a sortable table with every
// element, hover help per column, and the button that switches between
// fitted and earlier column widths.
#include <QWidget>

#include "text/language.hpp"

class QPushButton;
class QTreeWidget;

namespace larkspan {
struct OrbitFile;
}

namespace larkspan::gui {

class StoredOrbitsTable : public QWidget {
    Q_OBJECT
public:
    StoredOrbitsTable(Language language, QWidget* parent);

    // One row per record, in the file's key order, with the columns fitted
    // to the table's width. A tab that is not shown is not laid out: it
    // takes `shown_size`, the size of the page shown now, before the fit
    // (an invalid size when this page is the one shown).
    void show_records(const OrbitFile& file, QSize shown_size);

    QTreeWidget* table() const { return tree_; }
    QPushButton* width_button() const { return width_button_; }

private:
    Language language_;
    QTreeWidget* tree_;
    QPushButton* width_button_;
};

}  // namespace larkspan::gui
