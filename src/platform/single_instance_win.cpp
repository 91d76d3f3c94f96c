#include "platform/single_instance.hpp"

#include <windows.h>

#include "platform/win_text.hpp"

namespace larkspan::platform {

struct SingleInstance::Guard {
    explicit Guard(HANDLE h) : mutex(h) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { CloseHandle(mutex); }
    HANDLE mutex;
};

SingleInstance::SingleInstance(const std::string& name) {
    SetLastError(0);
    HANDLE handle = CreateMutexW(nullptr, FALSE, win::widen(name).c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (handle != nullptr) CloseHandle(handle);
        another_running_ = true;
        return;
    }
    // Null when the call failed: no guard, the window still opens.
    if (handle != nullptr) guard_ = std::make_unique<Guard>(handle);
}

SingleInstance::~SingleInstance() = default;

}  // namespace larkspan::platform
