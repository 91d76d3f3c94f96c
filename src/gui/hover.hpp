#pragma once
// Delayed explanatory popups: HoverHelp for one widget, TreeHover for a table
// that explains the heading or shows the whole row under the pointer.
#include <QLabel>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace larkspan::gui {

// Where the pointer is and what lies under it. Tests replace these, since a
// headless platform has no real pointer.
struct PointerProbe {
    std::function<QPoint()> position;
    std::function<QWidget*(const QPoint&)> widget_at;
};
PointerProbe& pointer_probe();

inline constexpr int HOVER_HELP_DELAY_MS = 500;
inline constexpr int TREE_HOVER_DELAY_MS = 450;

// A borderless popup at `screen_pos`, owned by `owner`, with lines wrapped at
// `wrap_length` pixels.
QLabel* make_popup(QWidget* owner, const QString& text, QPoint screen_pos, int wrap_length);

class HoverHelp : public QObject {
    Q_OBJECT
public:
    // Lives as long as `widget`; adds its own event handling beside the widget's.
    HoverHelp(QWidget* widget, QString text, int delay_ms = HOVER_HELP_DELAY_MS);
    QLabel* popup() const { return popup_; }
    const QString& text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_popup();
    void hide_popup();

    QWidget* widget_;
    QString text_;
    int delay_ms_;
    QPointer<QLabel> popup_;
};

class TreeHover : public QObject {
    Q_OBJECT
public:
    // `explanations` maps column ids to texts; a column without one shows its heading.
    TreeHover(QTreeWidget* tree, std::map<std::string, QString> explanations = {},
              int delay_ms = TREE_HOVER_DELAY_MS);
    QLabel* popup() const { return popup_; }
    // What a row's popup says; without this, the row's cells joined by " | ".
    void set_row_text(std::function<QString(const QTreeWidgetItem*)> row_text) { row_text_ = std::move(row_text); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target {
        int heading = 0;           // displayed column, from 1; 0 when not a heading
        QPersistentModelIndex row;  // the row's first cell
        bool empty() const { return heading == 0 && !row.isValid(); }
        bool operator==(const Target& other) const { return heading == other.heading && row == other.row; }
    };
    Target target_at(QObject* watched, QPoint pos) const;
    void retarget(const Target& target);
    void show_popup();
    void hide_popup();
    QString message() const;

    QTreeWidget* tree_;
    std::map<std::string, QString> explanations_;
    std::function<QString(const QTreeWidgetItem*)> row_text_;
    int delay_ms_;
    Target target_;
    QPointer<QLabel> popup_;
};

}  // namespace larkspan::gui
