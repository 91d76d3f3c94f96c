#pragma once
// The guard that keeps a second window of the program from opening: a named
// kernel mutex on Windows; elsewhere no guard is taken.
#include <memory>
#include <string>

namespace larkspan::platform {

class SingleInstance {
public:
    // Takes the guard named `name`. When the system cannot create it, the
    // program runs without a guard rather than not at all.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process already holds the guard.
    bool another_running() const { return another_running_; }

private:
    struct Guard;  // the system's object, known only to the implementation
    std::unique_ptr<Guard> guard_;
    bool another_running_ = false;
};

}  // namespace larkspan::platform
