#pragma once
// A lock that one process holds at a time, named by a text (the night watch
// takes one per orbit file): a named kernel mutex on Windows, a locked file
// in the user's own folder of the temporary directory elsewhere. The system
// releases it when the process ends, however it ends.
#include <memory>
#include <string>

namespace larkspan::platform {

class ProcessLock {
public:
    // Tries to take the lock for `name` (any text; it is hashed).
    explicit ProcessLock(const std::string& name);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // False when another process holds it.
    bool held() const { return held_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    bool held_ = false;
};

// The FNV-1a hash of a text as 16 hexadecimal digits, for lock names.
std::string lock_name_hash(const std::string& text);

}  // namespace larkspan::platform
