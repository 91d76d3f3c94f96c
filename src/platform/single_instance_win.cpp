#include <windows.h>

#include "platform/single_instance.hpp"
#include "platform/win_text.hpp"

namespace larkspan::platform {

SingleInstanceGuard::SingleInstanceGuard(const std::string& name) {
    // CreateMutexW opens an existing mutex and then reports that through the
    // last error, which therefore has to be clear beforehand.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, win::widen(name).c_str());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        another_ = true;
        if (mutex != nullptr) CloseHandle(mutex);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace larkspan::platform
