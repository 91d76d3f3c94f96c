#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/file_calls.hpp"
#include "platform/system.hpp"
#include "platform/win_text.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;
namespace {

// Six letters and digits, different for each process, moment and attempt,
// as mkstemps makes them; CREATE_NEW settles any clash.
std::string unique_characters(unsigned attempt) {
    static constexpr char ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::uint64_t x = (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                      (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
    // splitmix64's finaliser spreads nearby inputs over all characters.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    std::string out;
    for (std::size_t i = 0; i < TEMPORARY_UNIQUE_LENGTH; ++i, x /= 62) out.push_back(ALPHABET[x % 62]);
    return out;
}

[[noreturn]] void fail(const fs::path& target, DWORD err) {
    throw Error("Datei " + win::narrow(target.wstring()) + " konnte nicht geschrieben werden: " +
                win::error_text(err));
}

}  // namespace

FileCalls system_file_calls() noexcept {
    return FileCalls{CreateFileW,        WriteFile,          FlushFileBuffers, MoveFileExW,
                     GetFileAttributesW, SetFileAttributesW, DeleteFileW};
}

struct AtomicFile::State {
    fs::path target;
    fs::path temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    WriteBuffer buffer{[this](std::string_view bytes) { write_all(bytes); }};
    bool committed = false;

    void discard() noexcept {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (!temp.empty()) file_calls().delete_file(temp.c_str());
        temp.clear();
    }
    [[noreturn]] void give_up(DWORD err) {
        discard();
        fail(target, err);
    }
    void write_all(std::string_view bytes) {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
            DWORD written = 0;
            if (!file_calls().write_file(handle, p, chunk, &written, nullptr)) give_up(GetLastError());
            p += written;
            left -= written;
        }
    }
};

AtomicFile::AtomicFile(fs::path target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = std::move(target);
    std::error_code ec;
    const fs::path folder = s.target.parent_path().empty() ? fs::path(L".") : s.target.parent_path();
    fs::create_directories(folder, ec);
    if (ec) throw Error("Ordner " + win::narrow(folder.wstring()) + " konnte nicht angelegt werden: " + ec.message());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string unique = unique_characters(attempt);
        const fs::path name = path_from_utf8(temporary_name(path_to_utf8(s.target.filename()), unique));
        const fs::path candidate = folder / name;
        HANDLE h = file_calls().create_file(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            s.handle = h;
            s.temp = candidate;
            return;
        }
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS) fail(s.target, err);
    }
    fail(s.target, ERROR_FILE_EXISTS);
}

AtomicFile::~AtomicFile() {
    if (!state_->committed) state_->discard();
}

void AtomicFile::write(std::string_view bytes) {
    State& s = *state_;
    if (s.handle == INVALID_HANDLE_VALUE) fail(s.target, ERROR_INVALID_HANDLE);
    s.buffer.write(bytes);
}

void AtomicFile::commit() {
    prepare();
    replace();
}

void AtomicFile::prepare() {
    State& s = *state_;
    if (s.handle == INVALID_HANDLE_VALUE) fail(s.target, ERROR_INVALID_HANDLE);
    s.buffer.flush();
    if (!file_calls().flush_file_buffers(s.handle)) s.give_up(GetLastError());
    CloseHandle(s.handle);
    s.handle = INVALID_HANDLE_VALUE;
}

void AtomicFile::replace() {
    State& s = *state_;
    if (s.handle != INVALID_HANDLE_VALUE || s.temp.empty() || s.committed) fail(s.target, ERROR_INVALID_HANDLE);
    const FileCalls& calls = file_calls();
    // The read-only flag is the permission Windows knows, and MoveFileEx will
    // not replace a read-only file: the flag is lifted for the move and the
    // new file gets it, as other systems replace the file and keep its mode.
    const DWORD attrs = calls.get_file_attributes(s.target.c_str());
    const bool read_only = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
    if (read_only) calls.set_file_attributes(s.target.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
    // A virus scanner or indexer may hold the target for a moment: retry briefly.
    DWORD err = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (calls.move_file_ex(s.temp.c_str(), s.target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            s.committed = true;
            if (read_only) {
                const DWORD now = calls.get_file_attributes(s.target.c_str());
                if (now != INVALID_FILE_ATTRIBUTES) {
                    calls.set_file_attributes(s.target.c_str(), now | FILE_ATTRIBUTE_READONLY);
                }
            }
            remove_stale_temporaries(s.target);
            return;
        }
        err = GetLastError();
        if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) break;
        Sleep(static_cast<DWORD>(10 * (attempt + 1)));
    }
    // The old file stays as it was, flag included.
    if (read_only) calls.set_file_attributes(s.target.c_str(), attrs);
    s.give_up(err);
}

}  // namespace larkspan::platform
