#pragma once
// A long run (the night watch) ends when asked: Ctrl+C or SIGTERM, or on
// Windows the console closing, logging off or shutting down.
#include <chrono>

namespace larkspan::platform {

// Starts listening for the system's requests to stop; more calls do nothing.
void listen_for_stop();
// Whether a stop was asked for, by the system or by request_stop().
bool stop_requested();
// Asks for a stop from within the program (tests, the window).
void request_stop();
// Sleeps up to `duration`, waking within a tenth of a second of a stop.
//   Returned: true when a stop was asked for
bool sleep_unless_stopped(std::chrono::milliseconds duration);
// Says that the run has ended cleanly. Windows ends a process soon after
// its console closes; until this is said (at most two seconds) the handler
// holds it, so the last write is never cut off. Elsewhere nothing waits.
void stop_finished();

}  // namespace larkspan::platform
