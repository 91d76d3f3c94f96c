#include <windows.h>

#include "platform/process_lock.hpp"
#include "platform/win_text.hpp"

namespace larkspan::platform {

struct ProcessLock::Handle {
    HANDLE mutex = nullptr;
    ~Handle() {
        if (mutex) CloseHandle(mutex);
    }
};

ProcessLock::ProcessLock(const std::string& name) : handle_(std::make_unique<Handle>()) {
    SetLastError(0);
    HANDLE handle = CreateMutexW(nullptr, FALSE, win::widen("Local\\larkspan-lock-" + lock_name_hash(name)).c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (handle) CloseHandle(handle);
        held_ = false;
        return;
    }
    // When the system cannot make one, the watch runs unguarded rather than not at all.
    handle_->mutex = handle;
    held_ = true;
}

ProcessLock::~ProcessLock() = default;

}  // namespace larkspan::platform
