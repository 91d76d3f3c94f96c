#pragma once
// The envelope of every object from its variants, one sample at a time: the
// collector files each sample under its object (ObjectGroups), measures its
// motion from the Earth's centre (GeocentricMotion) and, with a site, from
// there (SiteMotion, by the propagator chosen once here), and keeps what the
// plan's walk follows (WalkChoice). Its result is one value per object.
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/geocentric_motion.hpp"
#include "orbit_envelope/envelope/object_groups.hpp"
#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/envelope/propagator.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/envelope/site_motion.hpp"
#include "orbit_envelope/envelope/walk_choice.hpp"
#include "orbit_envelope/physics/orbit.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

// One object's envelope: everything the page, the document and the window
// show of it, together.
struct ObjectEnvelope {
    EnvelopeRow row;               // geocentric
    std::optional<SiteRow> site;   // from the site; none without one
    std::optional<PlanRow> plan;   // tonight's plan; none without a site
    std::optional<MotionPicture> picture;  // for the first objects asked for
};

// What a collector's result holds besides the objects.
struct EnvelopeResult {
    std::vector<ObjectEnvelope> objects;  // in row order (ascending designation)
    PlanSky sky;                          // with a site
    // With a site: the variants left out of the site's figures because
    // their epoch lies more than MAX_EPOCH_SPAN_DAYS from the instant.
    std::size_t skipped_far_epoch = 0;
};

struct ResultOptions {
    PlanSettings plan;  // with a site: the optics and limits, checked
    // Motion pictures for the first this many objects.
    std::size_t pictures = 0;
    // The plan rows that keep their sky picture's points.
    std::size_t sky_points = std::numeric_limits<std::size_t>::max();
};

// Collects the motion of one sample at a time.
//   Given:    when_jd          the instant, JD (UTC; the geocentric rows
//                              take it as TT)
//             cadence_seconds  the difference step, s, > 0
//             site             the observer's site; none: geocentric only
//             propagation      how the variants move for the site's figures
//   Notes:    add() keeps a few numbers per sample, never the sample.
//             Consecutive runs of samples may be collected apart, each in a
//             part() on its own thread, and absorbed in their order: the
//             result is the same as adding every sample here. With a site,
//             the samples' places are computed in runs, which may be taken
//             out (take_runs) and moved on other threads while samples still
//             come; what is not taken out is moved on all cores when a
//             result is asked for.
class MotionCollector {
public:
    MotionCollector(double when_jd, double cadence_seconds, const std::optional<Site>& site = std::nullopt,
                    Propagation propagation = Propagation::n_body);
    ~MotionCollector();
    MotionCollector(MotionCollector&&) noexcept;
    MotionCollector& operator=(MotionCollector&&) noexcept;

    void reserve(std::size_t samples);
    void add(const SampleOrbit& sample);
    // An empty collector with the same instants, site and propagation.
    MotionCollector part() const;
    // Appends the samples of `part` in their order; `after_each(objects(),
    // size())` runs after each one, so a limit stops at the same sample as
    // with add().
    void absorb(MotionCollector&& part,
                const std::function<void(std::size_t objects, std::size_t samples)>& after_each = {});

    using Run = SiteMotion::Run;
    static constexpr std::size_t RUN_LENGTH = orbit_envelope::RUN_LENGTH;
    // With a site: the runs complete so far; each goes through move() (on
    // any thread) and back through put_moved(). Empty without a site.
    std::vector<Run> take_runs();
    void move(Run& run) const;
    void put_moved(Run&& run);

    std::size_t size() const { return groups_.samples(); }
    std::size_t objects() const { return groups_.objects(); }
    // With a site: the variants whose epoch lies more than
    // MAX_EPOCH_SPAN_DAYS from the instant, which the site's rows and plan
    // leave out (the geocentric rows keep them). 0 without a site.
    std::size_t skipped_far_epoch() const { return site_ ? site_->motion.skipped_far_epoch() : 0; }

    // The geocentric rows in row order; an object without a finite rate and
    // angle gets the row of envelope_row_without_motion.
    std::vector<EnvelopeRow> rows() const;
    // The site's rows in the same order; empty without a site. An object
    // without a finite rate and angle from the site gets the row of
    // site_row_without_motion, so one such object does not end the run.
    std::vector<SiteRow> site_rows();
    // One picture per row, in row order, for the first `limit` rows; `rows`
    // and `site_rows` are what the two functions above returned.
    std::vector<MotionPicture> pictures(const std::vector<EnvelopeRow>& rows, const std::vector<SiteRow>& site_rows,
                                        std::size_t limit = std::numeric_limits<std::size_t>::max());
    // Tonight's plan from the site (plan.hpp), one row per site row in the
    // same order, the points of the sky picture for the first `sky_points`
    // rows; empty without a site. Defined in collector_plan.cpp.
    Plan plan(const std::vector<SiteRow>& site_rows, const PlanSettings& settings,
              std::size_t sky_points = std::numeric_limits<std::size_t>::max());
    // Everything above, one value per object.
    EnvelopeResult result(const ResultOptions& options);

private:
    struct SiteSide {
        Site site;
        ObserverInstant at0, at1;
        SiteMotion motion;
        WalkChoice walk;
    };
    MotionCollector(const GeocentricMotion& geo, const std::optional<SiteSide>& site);
    void file(std::size_t k);

    ObjectGroups groups_;
    GeocentricMotion geo_;
    std::optional<SiteSide> site_;
    std::string last_epoch_;
    double last_epoch_jd_ = 0;
};

// The geocentric envelope of a list of samples.
//   Given:    samples          variant orbits
//             when_jd          the instant, JD
//             cadence_seconds  the difference step, s, > 0
//   Returned: one row per designation in ascending code-point order
//   Notes:    as MotionCollector: an object without a variant with a finite
//             rate and angle has a row without values (a cadence of 0 gives
//             only such rows).
std::vector<EnvelopeRow> make_rows(const std::vector<SampleOrbit>& samples, double when_jd, double cadence_seconds);

}  // namespace larkspan::orbit_envelope
