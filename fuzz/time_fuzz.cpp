// The time texts from outside: the status document's stamps and the HTTP
// Last-Modified date. A stamp that reads must print back and read again as
// the same instant; an error is one bounded line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/http.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto instant = larkspan::parse_utc(text);
        const std::string printed = larkspan::iso_utc(instant);
        if (larkspan::parse_utc(printed) != instant) std::abort();
        larkspan::local_stamp(instant);
    } catch (const larkspan::Error& e) {
        const std::string message = e.what();
        if (message.find('\n') != std::string::npos || message.size() > 1000) std::abort();
    }
    larkspan::platform::parse_http_date(text);
    return 0;
}
