#pragma once
// The single-instance guard of the window: a named kernel32 mutex on
// Windows; elsewhere no guard is taken.
#include <cstdint>
#include <string>

namespace larkspan::platform {

class SingleInstanceGuard {
public:
    // Takes the guard `name`. When the system cannot make the mutex the
    // program runs unguarded.
    explicit SingleInstanceGuard(const std::string& name);
    ~SingleInstanceGuard();  // releases it (CloseHandle)
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another process already held the guard; ours is then closed.
    bool another_instance_runs() const { return another_; }

private:
    std::intptr_t handle_ = 0;  // HANDLE on Windows
    bool another_ = false;
};

}  // namespace larkspan::platform
