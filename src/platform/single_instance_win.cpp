#include "platform/single_instance.hpp"

#include <windows.h>

#include "platform/win_text.hpp"

namespace larkspan::platform {

SingleInstance::SingleInstance(const std::string& name) {
    SetLastError(0);
    HANDLE handle = CreateMutexW(nullptr, FALSE, win::widen(name).c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (handle != nullptr) CloseHandle(handle);
        another_running_ = true;
        return;
    }
    handle_ = handle;  // null when the call failed: no guard, the window still opens
}

SingleInstance::~SingleInstance() {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace larkspan::platform
