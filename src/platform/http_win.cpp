#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http.hpp"
#include "platform/http_common.hpp"
#include "platform/win_text.hpp"

namespace larkspan::platform {
namespace {

struct InternetHandle {
    HINTERNET h = nullptr;
    ~InternetHandle() {
        if (h) WinHttpCloseHandle(h);
    }
};

// A cancel asked for while a read waits: closing the request's handle is
// the way WinHTTP ends a waiting synchronous call. The handle is closed here
// once, and given up by its owner.
class CancelWatch {
public:
    CancelWatch(const std::function<bool()>& cancelled, InternetHandle& request)
        : cancelled_(cancelled), request_(request) {
        if (cancelled_) watch_ = std::thread([this] { run(); });
    }
    ~CancelWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (watch_.joinable()) watch_.join();
        if (closed_) request_.h = nullptr;
    }
    bool closed() {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (wake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return done_; })) return;
            if (!cancelled_()) continue;
            WinHttpCloseHandle(request_.h);
            closed_ = true;
            return;
        }
    }
    const std::function<bool()>& cancelled_;
    InternetHandle& request_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false, closed_ = false;
    std::thread watch_;
};

[[noreturn]] void fail_last() {
    const DWORD err = GetLastError();
    HMODULE module = GetModuleHandleW(L"winhttp.dll");
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                       FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   module, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n ? std::wstring(buf, n) : L"WinHTTP-Fehler " + std::to_wstring(err);
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    throw HttpError(win::narrow(text));
}

std::wstring query_string(HINTERNET request, DWORD info) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, buf.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    return std::wstring(buf.data(), size / sizeof(wchar_t));
}

// The URL of the last request made, after any redirect followed.
std::wstring query_url(HINTERNET request) {
    DWORD size = 0;
    WinHttpQueryOption(request, WINHTTP_OPTION_URL, nullptr, &size);
    if (size == 0) return {};
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1);
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_URL, buf.data(), &size)) return {};
    return std::wstring(buf.data(), size / sizeof(wchar_t));
}

}  // namespace

namespace {

HttpResponse get(const HttpRequest& request, const BodyConsumer* consume,
                 const std::function<void(std::uint64_t)>* expect) {
    detail::check_request_headers(request);
    detail::Deadline deadline(request.limits);
    // Every wait ends at the no-data time-out or at the deadline, whichever comes first.
    const auto wait_ms = [&] {
        return static_cast<int>(std::min<long long>(request.timeout_seconds * 1000LL, deadline.remaining_ms()));
    };
    const std::wstring url = win::widen(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) fail_last();
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        throw HttpError("Nur HTTP- und HTTPS-Adressen werden unterstützt");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    // The system's proxy settings, as the rest of Windows uses them.
    InternetHandle session{WinHttpOpen(win::widen(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.h) {
        session.h = WinHttpOpen(win::widen(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!session.h) fail_last();
    const int ms = wait_ms();
    WinHttpSetTimeouts(session.h, ms, ms, ms, ms);
    DWORD redirect_policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(session.h, WINHTTP_OPTION_REDIRECT_POLICY, &redirect_policy, sizeof redirect_policy);
    DWORD max_redirects = 10;
    WinHttpSetOption(session.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &max_redirects, sizeof max_redirects);

    InternetHandle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
    if (!connection.h) fail_last();
    InternetHandle req{WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)};
    if (!req.h) fail_last();
    CancelWatch watch(request.cancelled, req);
    const auto fail = [&]() {
        if (watch.closed()) throw HttpError(detail::CANCELLED_MESSAGE);
        if (deadline.passed()) throw HttpError(detail::deadline_message(request.limits));
        fail_last();
    };
    std::wstring extra;
    for (const auto& [name, value] : request.headers) extra += win::widen(name + ": " + value + "\r\n");
    if (!WinHttpSendRequest(req.h, extra.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : extra.c_str(),
                            extra.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        fail();
    if (!WinHttpReceiveResponse(req.h, nullptr)) fail();

    HttpResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(req.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    response.status = static_cast<long>(status);

    // Raw headers: status line, then "Name: value" lines separated by CR LF.
    const std::string raw = win::narrow(query_string(req.h, WINHTTP_QUERY_RAW_HEADERS_CRLF));
    std::vector<std::string> lengths;
    std::size_t pos = 0;
    bool first = true;
    while (pos < raw.size()) {
        std::size_t end = raw.find("\r\n", pos);
        if (end == std::string::npos) end = raw.size();
        const std::string_view line(raw.data() + pos, end - pos);
        pos = end + 2;
        if (first) {
            first = false;
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            std::string name(line.substr(0, colon));
            std::string value(detail::trim_ascii(line.substr(colon + 1)));
            if (detail::iequals(name, "Content-Length")) lengths.push_back(value);
            detail::put_header(response.headers, std::move(name), std::move(value));
        }
    }
    // Its body is not read: a 304 has none, and the length it names is that
    // of the file it did not send.
    if (status == 304 && detail::is_conditional(request)) return response;
    if (status < 200 || status > 299) {
        // A redirect left unfollowed by the policy above.
        const auto location = response.header("Location");
        if (status >= 300 && status <= 399 && location &&
            detail::is_downgrade(win::narrow(query_url(req.h)), *location))
            throw HttpError(detail::downgrade_message(*location));
        std::string reason = win::narrow(query_string(req.h, WINHTTP_QUERY_STATUS_TEXT));
        throw HttpError(!reason.empty() ? reason : "HTTP-Status " + std::to_string(status));
    }
    const auto announced = detail::announced_length(lengths, request.limits);
    detail::BodySink sink(response.body, request.limits);
    if (!consume) {
        sink.expect(announced);
    } else if (*expect && announced) {
        (*expect)(*announced);
    }
    std::vector<char> piece(1 << 16);
    std::uint64_t streamed = 0;
    for (;;) {
        if (watch.closed() || (request.cancelled && request.cancelled())) throw HttpError(detail::CANCELLED_MESSAGE);
        if (deadline.passed()) throw HttpError(detail::deadline_message(request.limits));
        DWORD receive_ms = static_cast<DWORD>(wait_ms());
        WinHttpSetOption(req.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof receive_ms);
        DWORD read = 0;
        if (!WinHttpReadData(req.h, piece.data(), static_cast<DWORD>(piece.size()), &read)) fail();
        if (read == 0) break;
        if (consume) {
            if (read > request.limits.max_body_bytes - streamed)
                throw HttpError(detail::too_large_message(request.limits));
            streamed += read;
            const auto held = std::chrono::steady_clock::now();
            (*consume)(std::string_view(piece.data(), read));
            deadline.extend(std::chrono::steady_clock::now() - held);
        } else if (!sink.add(piece.data(), read)) {
            throw HttpError(detail::too_large_message(request.limits));
        }
    }
    // A connection that closes early can look like a normal end here; the
    // announced length tells them apart.
    const std::uint64_t received = consume ? streamed : response.body.size();
    if (announced && *announced != received) throw HttpError(detail::short_body_message(received, *announced));
    return response;
}

}  // namespace

HttpResponse http_get(const HttpRequest& request) { return get(request, nullptr, nullptr); }

HttpResponse http_get(const HttpRequest& request, const BodyConsumer& consume,
                      const std::function<void(std::uint64_t)>& expect) {
    return get(request, &consume, &expect);
}

}  // namespace larkspan::platform
