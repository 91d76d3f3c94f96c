#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/stop_request.hpp"

namespace larkspan::platform {
namespace {

std::atomic<bool> stop{false};
HANDLE finished = nullptr;  // set by stop_finished()

// Runs on a thread of its own that the system starts.
BOOL WINAPI on_console_event(DWORD event) {
    stop.store(true);
    switch (event) {
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends when this returns: let the run finish first.
            if (finished) WaitForSingleObject(finished, 2000);
            return TRUE;
        default:
            return TRUE;  // Ctrl+C, Ctrl+Break: the run ends by itself
    }
}

}  // namespace

void listen_for_stop() {
    static std::once_flag once;
    std::call_once(once, [] {
        finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(on_console_event, TRUE);
    });
}

bool stop_requested() { return stop.load(); }

void request_stop() { stop.store(true); }

void stop_finished() {
    if (finished) SetEvent(finished);
}

}  // namespace larkspan::platform
