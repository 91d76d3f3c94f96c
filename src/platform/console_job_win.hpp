#pragma once
// The job the console companion runs the window program in. Everything in
// it ends when the companion ends (Ctrl+C, a closed console), but what the
// window program starts for the user (Tycho, the browser, the task tool) is
// not ours to end: its children leave the job silently, and a program
// started with CREATE_BREAKAWAY_FROM_JOB may leave it too.
#include <windows.h>

namespace larkspan::platform {

// The new job, or nullptr when the system makes none (the window program
// then simply runs outside any job of ours).
inline HANDLE make_console_job() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

}  // namespace larkspan::platform
