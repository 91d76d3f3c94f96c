// Replacing a file atomically: the result on disk, and every failing system
// call leaving the target as it was and no temporary file behind.
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "platform/file_calls.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"
#ifdef _WIN32
#include "platform/win_text.hpp"
#endif

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

std::size_t files_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicWrite, CreatesFoldersAndKeepsPermissions) {
    TempDir dir;
    const auto target = dir / "a" / "b" / "CUSTOM.ORB";
    platform::atomic_write(target, "one\n");
    EXPECT_EQ(read_file(target), "one\n");

#ifndef _WIN32  // Windows has no permission bits; its read-only flag is tested under Wine (tests/windows)
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    platform::atomic_write(target, "two\n");
    EXPECT_EQ(read_file(target), "two\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // Nothing but the target remains in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, NewFileGetsTheUsualModeNotPrivateTempMode) {
#ifdef _WIN32
    GTEST_SKIP() << "no permission bits on Windows";
#endif
    TempDir dir;
    const mode_t old = ::umask(022);
    platform::atomic_write(dir / "new.txt", "x");
    ::umask(old);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(AtomicWrite, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
    TempDir dir;
    write_file(dir / "real" / "CUSTOM.ORB", "old\n");
    fs::create_directories(dir / "links");
    fs::create_symlink("../real/CUSTOM.ORB", dir / "links" / "CUSTOM.ORB");
    platform::atomic_write(dir / "links" / "CUSTOM.ORB", "new\n");
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "CUSTOM.ORB"));
    EXPECT_EQ(read_file(dir / "real" / "CUSTOM.ORB"), "new\n");
}

TEST(AtomicWrite, FailureLeavesTargetAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no read-only folders; AtomicFileSystemCalls makes each step fail";
#else
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
#endif
    TempDir dir;
    write_file(dir / "ro" / "CUSTOM.ORB", "keep\n");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(platform::atomic_write(dir / "ro" / "CUSTOM.ORB", "lost\n"), Error);
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(read_file(dir / "ro" / "CUSTOM.ORB"), "keep\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "ro"), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, RenameFailureRemovesTemporaryFile) {
    // Renaming a file onto a non-empty folder fails even for root.
    TempDir dir;
    write_file(dir / "CUSTOM.ORB" / "inside", "x");
    EXPECT_THROW(platform::atomic_write(dir / "CUSTOM.ORB", "data\n"), Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, ClearsOwnLeftoversOlderThanTenMinutes) {
    TempDir dir;
    const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
        write_file(dir / name, "left over");
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - minutes);
    };
    age(".CUSTOM.ORB.larkspan-a1B2c3.tmp", std::chrono::minutes(11));  // a killed run's temporary file
    age(".CUSTOM.ORB.larkspan-x9Y8z7.tmp", std::chrono::minutes(2));   // maybe a write under way
    age(".other.orb.larkspan-a1B2c3.tmp", std::chrono::minutes(60));   // another file's
    // The user's own files, however much they look like ours.
    const std::set<std::string> users = {".CUSTOM.ORB.backup", ".CUSTOM.ORB.a1B2c3", ".CUSTOM.ORB.4242.98765.tmp",
                                         ".CUSTOM.ORB.larkspan-backup1.tmp", ".CUSTOM.ORB.larkspan-a1B2c3",
                                         "CUSTOM.ORB.larkspan-a1B2c3.tmp"};
    for (const auto& name : users) age(name, std::chrono::minutes(120));
    platform::atomic_write(dir / "CUSTOM.ORB", "data\n");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
    std::set<std::string> expected = users;
    expected.insert({"CUSTOM.ORB", ".CUSTOM.ORB.larkspan-x9Y8z7.tmp", ".other.orb.larkspan-a1B2c3.tmp"});
    EXPECT_EQ(left, expected);
}

TEST(AtomicWrite, TemporaryNamesCarryTheProgramsMark) {
    EXPECT_EQ(platform::temporary_name("r.html", "Ab3xY9"), ".r.html.larkspan-Ab3xY9.tmp");
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {".r.html.larkspan-Ab3xY9.tmp", true},  {".r.html.larkspan-Ab3xY.tmp", false},
        {".r.html.larkspan-Ab3-Y9.tmp", false}, {".r.html.larkspan-Ab3xY9.tmp.tmp", false},
        {".r.html.backup", false},              {".r.json.oldone", false},
        {".r.htmlx.larkspan-Ab3xY9.tmp", false}, {".r.html.larkspan-.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::is_own_temporary(c.name, "r.html"), c.own) << c.name;

    // What a write leaves open while it runs has that form.
    TempDir dir;
    platform::AtomicFile file(dir / "r.html");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(platform::is_own_temporary(names[0], "r.html")) << names[0];
}

// Each system call of the replacement failing in turn: the target keeps its
// bytes, no temporary file is left, and the error names the file and the
// system's reason. Run as root too: nothing here relies on permissions.
#ifndef _WIN32
using SystemError = int;
std::string shown_path(const fs::path& path) { return path.string(); }
std::string system_reason(SystemError error) { return std::strerror(error); }
#else
using SystemError = DWORD;
std::string shown_path(const fs::path& path) { return platform::win::narrow(path.wstring()); }
std::string system_reason(SystemError error) { return platform::win::error_text(error); }
#endif

struct FailingStep {
    const char* name;
    SystemError error;
    void (*break_it)(platform::FileCalls&);
};

#ifndef _WIN32
const FailingStep FAILING_STEPS[] = {
    {"mkstemps", EACCES,
     [](platform::FileCalls& c) { c.mkstemps = [](char*, int) { return errno = EACCES, -1; }; }},
    {"write", ENOSPC,
     [](platform::FileCalls& c) {
         c.write = [](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; };
     }},
    {"fchmod", EPERM, [](platform::FileCalls& c) { c.fchmod = [](int, mode_t) { return errno = EPERM, -1; }; }},
    {"fsync", EIO, [](platform::FileCalls& c) { c.fsync = [](int) { return errno = EIO, -1; }; }},
    // A failing close has still released the descriptor.
    {"close", EDQUOT, [](platform::FileCalls& c) { c.close = [](int fd) { return ::close(fd), errno = EDQUOT, -1; }; }},
    {"rename", EXDEV,
     [](platform::FileCalls& c) { c.rename = [](const char*, const char*) { return errno = EXDEV, -1; }; }},
};
#else
const FailingStep FAILING_STEPS[] = {
    {"CreateFileW", ERROR_ACCESS_DENIED,
     [](platform::FileCalls& c) {
         c.create_file = [](LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) -> HANDLE {
             SetLastError(ERROR_ACCESS_DENIED);
             return INVALID_HANDLE_VALUE;
         };
     }},
    {"WriteFile", ERROR_DISK_FULL,
     [](platform::FileCalls& c) {
         c.write_file = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
             SetLastError(ERROR_DISK_FULL);
             return FALSE;
         };
     }},
    {"FlushFileBuffers", ERROR_WRITE_FAULT,
     [](platform::FileCalls& c) {
         c.flush_file_buffers = [](HANDLE) -> BOOL {
             SetLastError(ERROR_WRITE_FAULT);
             return FALSE;
         };
     }},
    {"MoveFileExW", ERROR_NOT_SAME_DEVICE,
     [](platform::FileCalls& c) {
         c.move_file_ex = [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
             SetLastError(ERROR_NOT_SAME_DEVICE);
             return FALSE;
         };
     }},
};
#endif

TEST(AtomicFileSystemCalls, EachFailingStepLeavesTargetAndNoTemporaryFile) {
    for (const auto& step : FAILING_STEPS) {
        SCOPED_TRACE(step.name);
        TempDir dir;
        const fs::path target = dir / "CUSTOM.ORB";
        write_file(target, "keep\n");
        platform::FileCalls broken = platform::file_calls();
        step.break_it(broken);
        {
            const platform::FileCallsOverride failing(broken);
            try {
                platform::atomic_write(target, "lost\n");
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), "Datei " + shown_path(target) + " konnte nicht geschrieben werden: " +
                                                     system_reason(step.error));
            }
        }
        EXPECT_EQ(read_file(target), "keep\n");
        EXPECT_EQ(files_in(dir.path()), 1u);
    }
}

#ifndef _WIN32
TEST(AtomicFileSystemCalls, ShortAndInterruptedWritesStillWriteEverything) {
    // One byte per call, and every other call interrupted by a signal.
    platform::FileCalls trickling = platform::file_calls();
    trickling.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
        static bool interrupt = false;
        interrupt = !interrupt;
        if (interrupt) return errno = EINTR, -1;
        return ::write(fd, data, size > 0 ? 1 : 0);
    };
    TempDir dir;
    const std::string text = "a line\nand another\n";
    {
        const platform::FileCallsOverride slow(trickling);
        platform::atomic_write(dir / "out.txt", text);
    }
    EXPECT_EQ(read_file(dir / "out.txt"), text);
    EXPECT_EQ(files_in(dir.path()), 1u);
}

int refuse_open(const char*, int, ...) { return errno = EACCES, -1; }

// The calls the replacement can do without: without the old target's mode
// the file gets a new file's, without the folder the rename is not made
// durable, and a temporary file that cannot go does not hide why the write
// failed.
TEST(AtomicFileSystemCalls, CallsItCanDoWithoutFailQuietly) {
    TempDir dir;
    const fs::path target = dir / "CUSTOM.ORB";
    write_file(target, "old\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    platform::FileCalls blind = platform::file_calls();
    blind.stat = [](const char*, struct stat*) { return errno = EACCES, -1; };
    blind.open = refuse_open;
    {
        const platform::FileCallsOverride use(blind);
        platform::atomic_write(target, "new\n");
    }
    EXPECT_EQ(read_file(target), "new\n");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()) & 0777u, 0666u & ~mask);

    platform::FileCalls stuck = platform::file_calls();
    stuck.write = [](int, const void*, std::size_t) -> ssize_t { return errno = ENOSPC, -1; };
    stuck.unlink = [](const char*) { return errno = EBUSY, -1; };
    {
        const platform::FileCallsOverride use(stuck);
        try {
            platform::atomic_write(target, "lost\n");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Datei " + shown_path(target) + " konnte nicht geschrieben werden: " + system_reason(ENOSPC));
        }
    }
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(files_in(dir.path()), 2u);  // the temporary file stays until a later write, ten minutes on, clears it
}

TEST(AtomicFileSystemCalls, OverrideEndsWithItsScopeInnermostFirst) {
    const auto system = platform::system_file_calls();
    platform::FileCalls outer = system;
    outer.fsync = [](int) { return errno = EIO, -1; };
    platform::FileCalls inner = system;
    inner.rename = [](const char*, const char*) { return errno = EXDEV, -1; };
    {
        const platform::FileCallsOverride first(outer);
        {
            const platform::FileCallsOverride second(inner);
            EXPECT_EQ(platform::file_calls().rename, inner.rename);
            EXPECT_EQ(platform::file_calls().fsync, system.fsync);
        }
        EXPECT_EQ(platform::file_calls().fsync, outer.fsync);
        EXPECT_EQ(platform::file_calls().rename, system.rename);
    }
    EXPECT_EQ(platform::file_calls().fsync, system.fsync);
    TempDir dir;
    platform::atomic_write(dir / "after.txt", "ok\n");
    EXPECT_EQ(read_file(dir / "after.txt"), "ok\n");
}
#endif

}  // namespace
}  // namespace larkspan
