#pragma once
// One envelope row per object: the range and median of the rate on the sky
// and the smallest arc of position angles that holds every variant's
// direction of motion.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orbit_envelope/propagation.hpp"
#include "orbit_envelope/samples.hpp"
#include "orbit_envelope/site.hpp"
#include "orbit_envelope/topocentric.hpp"

namespace larkspan::orbit_envelope {

class NBodyModel;
struct Plan;
struct PlanSettings;

// How the variants move for the site's rows: under the pull of the Sun, the
// planets and the Moon (nbody.hpp), or each on its Kepler ellipse.
enum class Propagation { n_body, two_body };
// "n-body" or "two-body", as the command line and the JSON report spell it.
const char* propagation_name(Propagation propagation);
// The inverse; absent for any other text.
std::optional<Propagation> parse_propagation(std::string_view text);

// The field names are the keys of the rows in the JSON report.
struct EnvelopeRow {
    std::string designation;
    std::int64_t variants = 0;  // samples of the object, non-finite ones included
    double rate_min = 0;        // arcsec/min, rounded down to a tenth
    double rate_max = 0;        // rounded up to a tenth
    double rate_med = 0;        // rounded to the nearest tenth
    double pa_start = 0;        // degrees in [0, 360), unrounded
    double pa_end = 0;
    bool pa_wraps = false;      // the arc passes through 360/0
    std::int64_t pa_width = 0;  // whole degrees, rounded up
    double pa_med = 0;          // median of the plain angles, degrees

    bool operator==(const EnvelopeRow&) const = default;
};

// One object as seen from the observer's site, unrounded. Rates in
// arcsec/min, angles in degrees; the field names are the keys of the rows
// of the JSON report's "topocentric" member.
struct SiteRow {
    std::string designation;
    std::int64_t variants = 0;  // variants with a finite rate and angle
    double rate_min = 0;
    double rate_max = 0;
    double rate_median = 0;
    double rate_p05 = 0;  // 5th and 95th percentiles, linear between neighbours
    double rate_p95 = 0;
    double pa_start = 0;  // smallest arc, as in EnvelopeRow
    double pa_end = 0;
    double pa_width = 0;  // degrees in [0, 360)

    bool operator==(const SiteRow&) const = default;
};

// One object's row as seen from the site.
//   Given:    designation
//             rates, angles  the finite rates (arcsec/min) and angles
//                            (degrees) of its variants, not empty
//   Returned: the row, unrounded; the percentiles by percentile_of_sorted
SiteRow site_row(std::string designation, std::vector<double> rates, std::vector<double> angles);
// The row of an object none of whose variants moves by a finite amount as
// seen from the site: no variant counted, every value not a number.
SiteRow site_row_without_motion(std::string designation);
// Why such a row has no values, as the page says it.
inline constexpr const char* NO_SITE_MOTION_NOTE =
    "ohne Werte: keine Variante ergibt von diesem Standort eine endliche Bewegung";

// A percentile.
//   Given:    sorted  ascending values, not empty
//             p       in [0, 1]
//   Returned: the value at position (n - 1) p counted from 0, linear
//             between its two neighbours
double percentile_of_sorted(const std::vector<double>& sorted, double p);
// The same for values in any order; reorders `values`.
double percentile(std::vector<double>& values, double p);

// What a picture of one object's motion draws: each variant's rate and
// position angle, and the band of rates and the arc of angles.
struct MotionBand {
    double rate_min = 0, rate_max = 0;  // arcsec/min
    double pa_start = 0, pa_end = 0;    // degrees; the arc grows from start to end
};
struct MotionPicture {
    std::string designation;
    std::vector<float> geo_rate, geo_pa;  // finite variants only
    MotionBand geo;
    std::vector<float> site_rate, site_pa;  // empty without a site
    std::optional<MotionBand> site;
};

// The geocentric envelope of a list of samples.
//   Given:    samples          variant orbits
//             when_jd          the instant, JD
//             cadence_seconds  the difference step, s, > 0
//   Returned: one row per designation in ascending code-point order
//   Notes:    as MotionCollector. Throws Error when an object has no variant
//             with a finite rate and angle (a cadence of 0 does that for
//             all).
std::vector<EnvelopeRow> make_rows(const std::vector<SampleOrbit>& samples, double when_jd, double cadence_seconds);

struct Arc {
    double start = 0;  // degrees
    double end = 0;
    bool wraps = false;

    bool operator==(const Arc&) const = default;
};
// One object's geocentric row.
//   Given:    designation
//             variants       its samples, the non-finite ones too
//             rates, angles  the finite rates (arcsec/min) and angles
//                            (degrees) of its variants, not empty
//   Returned: the row: rates rounded outward to a tenth, the median to the
//             nearest tenth, the smallest arc of the angles with its width
//             in whole degrees rounded up
EnvelopeRow envelope_row(std::string designation, std::int64_t variants, std::vector<double> rates,
                         std::vector<double> angles);

// The smallest arc that holds every angle.
//   Given:    angles_deg  degrees, any value, not empty
//   Returned: the circle without its largest empty gap (the first of equal
//             gaps), start and end in [0, 360), and whether it passes 0
Arc circular_envelope(std::vector<double> angles_deg);

// A row's arc as the tables show it.
//   Given:    row  its pa_start and pa_end, degrees
//   Returned: "  5° - 121°": floor of the start and ceiling of the end, each
//             3 wide
std::string pa_text(const EnvelopeRow& row);

// A value rounded to a tenth.
//   Given:    value  any
//   Returned: floor_tenth down, ceil_tenth up, round_tenth to the nearest
//   Notes:    round_tenth rounds the exact binary value, an exact half to
//             even, as printing with one decimal does.
double floor_tenth(double value);
double ceil_tenth(double value);
double round_tenth(double value);

// Collects the motion of one sample at a time: the rate (arcsec/min) and
// position angle (degrees) between the instant and one cadence later, filed
// under the sample's designation. A caller can stream samples from the text
// through it without keeping them; make_rows does the same for a list.
//
// The motion between two directions (ra0, dec0) and (ra1, dec1), t minutes
// apart (t = cadence / 60):
//   dRA  = (ra1 - ra0 brought into -pi..pi) * cos((dec0 + dec1) / 2)
//   dDec = dec1 - dec0
//   rate = sqrt(dRA^2 + dDec^2) * ARCSEC_PER_RADIAN / t      arcsec/min
//   PA   = atan2(dRA, dDec) in degrees, brought into [0, 360)
// The position angle counts from north (+Dec) through east (+RA): 0 is
// north, 90 east, as astronomers measure it on the sky. Both are chords
// over the cadence, not instantaneous derivatives. The flat-sky formula is
// meant for the short arcs of one cadence; close to a celestial pole it
// departs from the great-circle distance.
//
// With a site it also collects each sample's motion seen from there, with the
// precise Earth and time of topocentric.hpp; the geocentric figures stay the
// same bits as without. With n-body propagation the site's motions are
// computed on first use after the last add, on all cores.
//   Given:    when_jd          the instant, JD (UTC; the geocentric rows
//                              take it as TT)
//             cadence_seconds  the difference step, s, > 0
//             site             the observer's site; none: geocentric only
//   Returned: rows(), site_rows() and pictures() below
//   Notes:    add() keeps a few numbers per sample, never the sample.
//             Consecutive runs of samples may be collected apart, each in a
//             part() on its own thread, and absorbed in their order: the
//             result is the same as adding every sample here.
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
    // n-body with a site: the runs of variants that move together (one
    // object and epoch, at most RUN_LENGTH) that are complete so far,
    // taken out to be moved on other threads while samples still come. Each
    // goes through move() (on any thread) and back through put_moved();
    // site_rows() moves what was not taken. Empty otherwise.
    struct Run {
        std::size_t first = 0;  // index of its first sample
        // Where its orbits lie (in the pieces absorbed parts brought, which
        // never move), gathered into `orbits` by move() on its own thread.
        std::vector<std::pair<const PreparedOrbit*, std::size_t>> spans;
        std::vector<PreparedOrbit> orbits;
        std::vector<double> rates, angles;  // filled by move()
        std::vector<Vec3> places;           // the place at the instant, from move()
    };
    static constexpr std::size_t RUN_LENGTH = 256;
    std::vector<Run> take_runs();
    void move(Run& run) const;
    void put_moved(Run&& run);
    std::size_t size() const { return rate_.size(); }
    std::size_t objects() const { return names_.size(); }
    // Throws Error when an object has no finite rate and angle.
    std::vector<EnvelopeRow> rows() const;
    // The site's rows in the same order; empty without a site. An object
    // without a finite rate and angle from the site gets the row of
    // site_row_without_motion, so one such object does not end the run.
    std::vector<SiteRow> site_rows() const;
    // One picture per row, in row order, for the first `limit` rows; `rows`
    // and `site_rows` are what the two functions above returned.
    std::vector<MotionPicture> pictures(const std::vector<EnvelopeRow>& rows, const std::vector<SiteRow>& site_rows,
                                        std::size_t limit = std::numeric_limits<std::size_t>::max()) const;
    // Tonight's plan from the site (plan.hpp), one row per site row in the
    // same order, the points of the sky picture for the first `pictures`
    // rows; empty without a site. Defined in plan.cpp.
    Plan plan(const std::vector<SiteRow>& site_rows, const PlanSettings& settings,
              std::size_t pictures = std::numeric_limits<std::size_t>::max()) const;

private:
    struct Groups {
        std::vector<std::size_t> start;      // members of group g: [start[g], start[g + 1])
        std::vector<std::uint32_t> members;  // sample indices, grouped
        std::vector<std::uint32_t> order;    // groups by designation
    };
    // Made once, on first use after the last add.
    const Groups& groups() const;
    mutable std::optional<Groups> groups_;
    std::uint32_t group_of(const std::string& designation);
    struct PartOf {};
    MotionCollector(const MotionCollector& whole, PartOf);

    double t0_, t1_, minutes_;
    Propagation propagation_;
    std::optional<Site> site_;
    std::optional<ObserverInstant> site0_, site1_;
    // Filled by add (two-body) or by site_motion (n-body).
    const std::vector<double>& site_rates() const;
    const std::vector<double>& site_angles() const;
    void site_motion() const;
    std::unique_ptr<NBodyModel> nbody_;
    bool moves_later_ = false;  // n-body with a site: runs are moved after they are complete
    // With a site, the orbits not yet given up (n-body runs are moved from
    // copies, the plan's walk follows one per object). n-body: the starts of
    // the runs not taken out yet (the last one still open) and the epoch of
    // the last sample added. Kept in the pieces they came in, so that
    // absorbing a part moves its orbits instead of copying them, and a piece
    // can go once nothing in it is needed.
    class Orbits {
    public:
        std::size_t size() const { return size_; }
        void push_back(const PreparedOrbit& orbit);
        void append(Orbits&& other);
        void reserve(std::size_t count);
        const PreparedOrbit& operator[](std::size_t index) const;
        // Orbits [first, last) into `out`.
        void copy(std::size_t first, std::size_t last, std::vector<PreparedOrbit>& out) const;
        // Where orbits [first, last) lie, piece by piece.
        std::vector<std::pair<const PreparedOrbit*, std::size_t>> spans(std::size_t first, std::size_t last) const;
        // Frees the pieces that lie wholly before `index`; their orbits must
        // not be asked for again.
        void release_before(std::size_t index);

    private:
        std::vector<std::vector<PreparedOrbit>> pieces_;
        std::vector<std::size_t> starts_;  // index of each piece's first orbit
        std::size_t size_ = 0;
    };
    Orbits pending_;
    void note_run(std::size_t index, double epoch_jd);
    std::vector<std::size_t> run_starts_;
    // The plan's visibility walk follows one variant per object, so the
    // orbits need not all be kept: once the places of a stretch of one
    // object's consecutive samples are known, the orbit of its variant
    // nearest the stretch's own centre is kept and the stretch's others are
    // given up. An object in one stretch, as files list them, walks exactly
    // its variant nearest the centre. Defined in plan.cpp.
    struct Stretch {
        std::size_t first = 0;   // its first sample
        std::size_t placed = 0;  // n-body: samples whose place came back
    };
    std::deque<Stretch> stretches_;  // not yet reduced, in file order; the last one is open
    struct WalkCandidate {
        std::uint32_t group = 0;
        std::uint32_t index = 0;  // the sample's
        PreparedOrbit orbit;
    };
    std::vector<WalkCandidate> walk_candidates_;
    void note_stretch(std::size_t index);
    // Reduces the stretches before the open one whose places are all known.
    void reduce_stretches();
    std::optional<WalkCandidate> nearest_of_stretch(std::size_t first, std::size_t last) const;
    double last_run_epoch_ = 0;
    mutable bool moved_all_ = false;
    // With a site, for the plan: each sample's place at the instant and its H and G.
    mutable std::vector<Vec3> site_place_;
    std::vector<float> mag_h_, mag_g_;
    mutable std::vector<double> site_rate_;
    mutable std::vector<double> site_angle_;
    Vec3 earth0_, earth1_;
    std::string last_epoch_;
    double last_epoch_jd_ = 0;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::string> names_;
    std::uint32_t last_group_ = 0;
    // One entry per sample: its group and its motion.
    std::vector<std::uint32_t> group_;
    std::vector<double> rate_;
    std::vector<double> angle_;
};

}  // namespace larkspan::orbit_envelope
