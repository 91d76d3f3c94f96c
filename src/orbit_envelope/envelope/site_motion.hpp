#pragma once
// Each variant's motion and place seen from the observer's site: the
// collector's part for the site's table and tonight's plan. The variants are
// moved by a SitePropagator in runs (one object and epoch, at most
// RUN_LENGTH), which may be taken out and moved on other threads while the
// file still arrives. Variants whose epoch lies too far from the instant
// (MAX_EPOCH_SPAN_DAYS) are not moved.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "orbit_envelope/envelope/propagator.hpp"
#include "orbit_envelope/physics/propagation.hpp"

namespace larkspan::orbit_envelope {

// The longest span between a variant's epoch and the instant that the
// site's figures take, days (ten Julian years). The n-body model's stated
// accuracy covers about ten days and grows with the arc; over decades
// neither way of moving a variant gives a place worth searching, and each
// year of arc costs integration time. A farther variant gets no place (NaN,
// as one without finite motion) and is counted.
inline constexpr double MAX_EPOCH_SPAN_DAYS = 3652.5;

// Orbits kept in the pieces they came in, so that joining a part's moves
// its orbits instead of copying them, and a piece can go once nothing in it
// is needed. Orbits never move, so a run taken out may point at them.
class OrbitStore {
public:
    std::size_t size() const { return size_; }
    void push_back(const PreparedOrbit& orbit);
    void append(OrbitStore&& other);
    void reserve(std::size_t count);
    const PreparedOrbit& operator[](std::size_t index) const;
    // Orbits [first, last) into `out`.
    void copy(std::size_t first, std::size_t last, std::vector<PreparedOrbit>& out) const;
    // Where orbits [first, last) lie, piece by piece.
    std::vector<std::pair<const PreparedOrbit*, std::size_t>> spans(std::size_t first, std::size_t last) const;
    // Frees the pieces that lie wholly before `index`; their orbits must not
    // be asked for again.
    void release_before(std::size_t index);

private:
    std::vector<std::vector<PreparedOrbit>> pieces_;
    std::vector<std::size_t> starts_;  // index of each piece's first orbit
    std::size_t size_ = 0;
};

class SiteMotion {
public:
    //   Given:    propagator  how the variants move (shared with parts)
    //             minutes     the cadence, minutes, > 0
    //             when_jd     the instant, JD (UTC)
    SiteMotion(std::shared_ptr<const SitePropagator> propagator, double minutes, double when_jd);
    // An empty one with the same propagator and instant.
    SiteMotion part() const { return SiteMotion(propagator_, minutes_, when_jd_); }
    void reserve(std::size_t samples);

    // The next sample: its orbit, its H and G (NaN where the file gives no
    // number), its perihelion distance (AU) and the last-observation date
    // its line gives (YYYYMMDD, 0 for none). Its run is noted by note_run.
    void add(const PreparedOrbit& orbit, float h, float g, double q, std::int32_t last_observed);
    // Appends the samples of `part` (not noted in runs yet).
    void append(SiteMotion&& part);
    // Files sample k (of object `object`) in its run.
    void note_run(std::size_t k, std::uint32_t object);

    // The runs that are complete so far, taken out to be moved on any
    // thread and put back.
    struct Run {
        std::size_t first = 0;  // index of its first sample
        // Where its orbits lie (never moving), gathered into `orbits` by
        // move() on its own thread.
        std::vector<std::pair<const PreparedOrbit*, std::size_t>> spans;
        std::vector<PreparedOrbit> orbits;
        std::vector<double> rates, angles;  // filled by move()
        std::vector<Vec3> places;           // the place at the instant, from move()
        std::vector<Vec3> tomorrow;         // and a day later (TOMORROW_DAYS)
    };
    std::vector<Run> take_runs();
    void move(Run& run) const;
    // Files a moved run's figures.
    //   Returned: the samples it placed, [first, first + count)
    std::pair<std::size_t, std::size_t> put_moved(Run&& run);
    // Moves every run not taken out, on all cores.
    void finish();

    std::size_t size() const { return orbits_.size(); }
    const PreparedOrbit& orbit(std::size_t k) const { return orbits_[k]; }
    void release_before(std::size_t k) { orbits_.release_before(k); }
    // After finish (or put_moved for the samples asked for):
    const std::vector<double>& rates() const { return rate_; }
    const std::vector<double>& angles() const { return angle_; }
    const std::vector<Vec3>& places() const { return place_; }
    const std::vector<Vec3>& places_tomorrow() const { return tomorrow_; }
    float h(std::size_t k) const { return mag_h_[k]; }
    float g(std::size_t k) const { return mag_g_[k]; }
    double q(std::size_t k) const { return q_[k]; }
    std::int32_t last_observed(std::size_t k) const { return last_observed_[k]; }
    const SitePropagator& propagator() const { return *propagator_; }
    // The samples added whose epoch lies more than MAX_EPOCH_SPAN_DAYS from
    // the instant: not moved, their places NaN.
    std::size_t skipped_far_epoch() const { return far_epoch_; }

private:
    void file(const Run& run);
    bool too_far(double epoch_jd) const;

    std::shared_ptr<const SitePropagator> propagator_;
    double minutes_;
    double when_jd_;
    std::size_t far_epoch_ = 0;
    OrbitStore orbits_;  // the orbits not given up yet
    std::vector<std::size_t> run_starts_;  // runs not taken out; the last one is open
    std::uint32_t last_object_ = 0;
    double last_epoch_ = 0;
    bool moved_all_ = false;
    std::vector<double> rate_, angle_;  // one per sample
    std::vector<Vec3> place_, tomorrow_;
    std::vector<float> mag_h_, mag_g_;
    std::vector<double> q_;
    std::vector<std::int32_t> last_observed_;
};

}  // namespace larkspan::orbit_envelope
