#pragma once
// Where the window's own workflow shows itself: the tabs, the progress area
// and the status line. The window builds these widgets anew with the
// language, so the workflow parts ask for them on every use instead of
// keeping them.
#include <QString>

namespace larkspan::gui {

class OrbitTabs;

class WindowSurface {
public:
    virtual OrbitTabs& tabs() const = 0;
    virtual void set_status(const QString& message) = 0;
    // A run begins: the progress area reckons the time left from now.
    virtual void start_progress() = 0;
    virtual void set_progress(double percent, const QString& activity) = 0;
    // Lays the window out at once, so a table's width is current before its
    // columns are shared out.
    virtual void settle_layout() = 0;

protected:
    ~WindowSurface() = default;
};

}  // namespace larkspan::gui
