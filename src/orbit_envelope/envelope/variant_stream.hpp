#pragma once
// Reading the variant orbits' file while it is still arriving.
#include <cstddef>
#include <functional>
#include <string>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/samples.hpp"

namespace larkspan::orbit_envelope {

// Fetches the variant orbits' file and collects the motion of every sample.
//   Given:    url, options  where the file lies; time-out, trust anchors,
//                           size limits
//             motions       the collector to fill
//             after_each    as MotionCollector::absorb, called on the
//                           calling thread
//   Returned: what the reader met in the whole file; `motions` holds every
//             usable sample, in line order
//   Notes:    the same result as downloading the file, decode_text, then
//             for_each_sample_tallied with add(). The body is cut into
//             blocks of whole lines as it comes (LineBlocks); the blocks are
//             read and their motions computed on all cores while the rest
//             arrives, and join `motions` in their order; with n-body
//             propagation the complete runs of variants are moved meanwhile
//             too (take_runs). The whole file is never in memory: at most a
//             few blocks per core are. A failed download raises
//             "Download der Variantenbahnen fehlgeschlagen: {reason}"; an
//             exception from after_each ends the download and leaves this
//             function.
LineTally collect_variants(const std::string& url, const FetchOptions& options, MotionCollector& motions,
                           const std::function<void(std::size_t objects, std::size_t samples)>& after_each);

}  // namespace larkspan::orbit_envelope
