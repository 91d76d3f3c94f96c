#pragma once
// Hands work from a worker thread to the GUI thread. Posts made after the
// window is gone are dropped, so a worker that outlives it does no harm.
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace larkspan::gui {

class GuiPost {
public:
    explicit GuiPost(QObject* target) : target_(target) {}

    // Called by the target's destructor; later posts are dropped.
    void detach() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

    // Runs `call` on the target's thread through its event loop; the caller
    // does not wait. False when the target is gone.
    bool post(std::function<void()> call) {
        std::lock_guard lock(mutex_);
        if (target_ == nullptr) return false;
        // A queued call is discarded by Qt if the target dies before it runs.
        return QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
    }

private:
    std::mutex mutex_;
    QObject* target_;
};

}  // namespace larkspan::gui
