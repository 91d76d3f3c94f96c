#include "gui/stored_orbits_table.hpp"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "catalogue/display_fields.hpp"
#include "catalogue/orbit_file.hpp"
#include "gui/described_table.hpp"
#include "gui/desktop.hpp"
#include "gui/hover.hpp"
#include "gui/tables.hpp"
#include "gui/texts.hpp"

namespace larkspan::gui {
namespace {

constexpr DescribedColumn ORBIT_COLUMNS[] = {
    {"object", {"Objekt", "Object"}, 105, false, {"MPC-Bezeichnung des Objekts.", "MPC object designation."}},
    {"h", {"H", "H"}, 72, true, {"Absolute Helligkeit H.", "Absolute magnitude H."}},
    {"g", {"G", "G"}, 72, true, {"Photometrischer Steigungsparameter G.", "Photometric slope parameter G."}},
    {"m", {"M", "M"}, 72, true, {"Mittlere Anomalie M in Grad.", "Mean anomaly M in degrees."}},
    {"peri", {"Perihel", "Perihelion"}, 72, true,
     {"Argument des Perihels in Grad.", "Argument of perihelion in degrees."}},
    {"node", {"Knoten", "Node"}, 72, true,
     {"Länge des aufsteigenden Knotens in Grad.", "Longitude of the ascending node in degrees."}},
    {"incl", {"Inkl.", "Incl."}, 72, true, {"Bahnneigung in Grad.", "Orbital inclination in degrees."}},
    {"ecc", {"Exz.", "Ecc."}, 72, true, {"Numerische Exzentrizität der Bahn.", "Numerical orbital eccentricity."}},
    {"motion", {"Tagesbew.", "Daily motion"}, 72, true, {"Mittlere tägliche Bewegung.", "Mean daily motion."}},
    {"a", {"a", "a"}, 72, true,
     {"Große Halbachse in Astronomischen Einheiten.", "Semi-major axis in astronomical units."}},
    {"source", {"Quelle", "Source"}, 105, true,
     {"Quelle beziehungsweise Elementkennung.", "Source or element identifier."}},
    {"obs", {"Beob.", "Obs."}, 72, true, {"Anzahl der Beobachtungen.", "Number of observations."}},
    {"interval", {"Intervall", "Interval"}, 105, true,
     {"Anzahl der Oppositionen und beobachteter Zeitabschnitt.", "Number of oppositions and observed time interval."}},
    {"res", {"Residuum", "Residual"}, 72, true, {"Residuum der Bahnanpassung.", "Orbit-fit residual."}},
    {"author", {"Autor", "Author"}, 105, false,
     {"Autor beziehungsweise Ersteller der Bahnelemente.", "Author or creator of the orbital elements."}},
};

constexpr bool every_language() {
    for (const DescribedColumn& c : ORBIT_COLUMNS) {
        if (!in_every_language(c.heading) || !in_every_language(c.explanation)) return false;
    }
    return true;
}
static_assert(every_language(), "every column needs its heading and explanation per language");

}  // namespace

StoredOrbitsTable::StoredOrbitsTable(Language language, QWidget* parent)
    : QWidget(parent), language_(language), tree_(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(ui_text(Tx::tab_stored_hint, language), this), 0, Qt::AlignLeft);
    layout->addSpacing(5);
    tree_->setFont(fixed_font(9));
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new HoverHelp(tree_, ui_text(Tx::hovering_shows_all_orbital_elements, language));
    setup_described_table(tree_, ORBIT_COLUMNS, language);
    layout->addWidget(tree_, 1);
    layout->addSpacing(5);
    width_button_ = make_button(this, ui_text(Tx::optimal_width, language), ui_text(Tx::optimal_width_hint, language));
    connect(width_button_, &QPushButton::clicked, this,
            [this] { toggle_optimal_widths(tree_, width_button_, language_); });
    layout->addWidget(width_button_, 0, Qt::AlignRight);
}

void StoredOrbitsTable::show_records(const OrbitFile& file, QSize shown_size) {
    // Records are held in ascending key order already.
    tree_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(file.size()));
    for (const OrbitRecord& record : file.records) {
        const OrbitTableValues values = orbit_table_values(record.raw);
        QStringList cells;
        cells.reserve(static_cast<qsizetype>(values.size()));
        for (const std::string& v : values) cells << QString::fromStdString(v);
        rows << make_row(tree_, cells);
    }
    tree_->addTopLevelItems(rows);
    // A tab that is not shown is not laid out; give it the size it will have.
    if (shown_size.isValid()) resize(shown_size);
    if (layout() != nullptr) layout()->activate();
    fit_columns_to_table(tree_, DEFAULT_FIT_MINIMUM);
}

}  // namespace larkspan::gui
