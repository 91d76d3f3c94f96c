#pragma once
// Replaces the window's ways out to the desktop for one test: URLs are
// recorded instead of opened, and the program folder is a temp folder.
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/desktop.hpp"

namespace larkspan::gui::test {

struct RecordedDesktop {
    std::vector<QString> opened;  // fully encoded URLs
    DesktopServices saved = desktop_services();

    RecordedDesktop(const std::filesystem::path& program_dir, const std::string& website_url) {
        desktop_services().open_url = [this](const QUrl& url) {
            opened.push_back(url.toString(QUrl::FullyEncoded));
            return true;
        };
        desktop_services().program_dir = [program_dir] { return program_dir; };
        desktop_services().website_url = website_url;
    }
    ~RecordedDesktop() { desktop_services() = saved; }
};

// Sets an environment variable for the lifetime of the object.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> saved;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        if (const char* old = std::getenv(name.c_str())) saved = old;
        qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (saved) qputenv(name.c_str(), QByteArray::fromStdString(*saved));
        else qunsetenv(name.c_str());
    }
};

}  // namespace larkspan::gui::test
