#pragma once
// The byte scan of Tycho's settings file. Tycho's format is not ours to
// parse, so the file is searched for path-shaped byte runs ending in an
// orbit-file name.
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::tycho {

// Every run of: one ASCII letter, ":", "\", 1 to 1000 bytes other than NUL,
// CR and LF (as few as possible), then "MPCORB.CUSTOM" or "CUSTOM.ORB"; ASCII
// letters compared without regard to case. Runs do not overlap; each starts
// at the leftmost place a run can be completed from and ends at the first
// file name that completes it. Returns the runs decoded as text, in order.
std::vector<std::string> scan_custom_orb_runs(std::string_view bytes);

// UTF-8 when the bytes are valid UTF-8; otherwise Windows-1252, with each
// byte that code page leaves undefined (81, 8D, 8F, 90, 9D) as U+FFFD.
std::string decode_utf8_or_cp1252(std::string_view bytes);

}  // namespace larkspan::tycho
