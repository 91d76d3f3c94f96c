#include <windows.h>

#include <string>

#include "platform/atomic_file.hpp"
#include "platform/win_text.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;

[[noreturn]] void fail(const fs::path& target, DWORD err) {
    throw Error("Datei " + win::narrow(target.wstring()) + " konnte nicht geschrieben werden: " +
                win::error_text(err));
}

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    std::error_code ec;
    const fs::path folder = target_.parent_path().empty() ? fs::path(L".") : target_.parent_path();
    fs::create_directories(folder, ec);
    if (ec) throw Error("Ordner " + win::narrow(folder.wstring()) + " konnte nicht angelegt werden: " + ec.message());
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = L"." + target_.filename().wstring() + L"." +
                                  std::to_wstring(GetCurrentProcessId()) + L"." +
                                  std::to_wstring(GetTickCount64() + attempt) + L".tmp";
        const fs::path candidate = folder / name;
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            temp_ = candidate;
            buffer_.reserve(BUFFER_SIZE);
            return;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) fail(target_, GetLastError());
    }
    fail(target_, ERROR_FILE_EXISTS);
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

void AtomicFile::discard() noexcept {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
    temp_.clear();
}

void AtomicFile::flush_buffer() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(left > (1u << 30) ? (1u << 30) : left);
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), p, chunk, &written, nullptr)) {
            const DWORD err = GetLastError();
            discard();
            fail(target_, err);
        }
        p += written;
        left -= written;
    }
    buffer_.clear();
}

void AtomicFile::write(std::string_view bytes) {
    if (handle_ == -1) fail(target_, ERROR_INVALID_HANDLE);
    if (buffer_.size() + bytes.size() > BUFFER_SIZE) flush_buffer();
    if (bytes.size() >= BUFFER_SIZE) {
        buffer_.assign(bytes);
        flush_buffer();
        return;
    }
    buffer_.append(bytes);
}

void AtomicFile::commit() {
    if (handle_ == -1) fail(target_, ERROR_INVALID_HANDLE);
    flush_buffer();
    if (!FlushFileBuffers(as_handle(handle_))) {
        const DWORD err = GetLastError();
        discard();
        fail(target_, err);
    }
    CloseHandle(as_handle(handle_));
    handle_ = -1;
    // The read-only flag is the permission Windows knows; carry it over.
    const DWORD attrs = GetFileAttributesW(target_.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(temp_.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    // A virus scanner or indexer may hold the target for a moment: retry briefly.
    DWORD err = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            committed_ = true;
            remove_stale_temporaries(target_);
            return;
        }
        err = GetLastError();
        if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) break;
        Sleep(static_cast<DWORD>(10 * (attempt + 1)));
    }
    SetFileAttributesW(temp_.c_str(), FILE_ATTRIBUTE_NORMAL);
    discard();
    fail(target_, err);
}

}  // namespace larkspan::platform
