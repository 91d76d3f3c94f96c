#include "orbit_envelope/envelope/site_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orbit_envelope/envelope/append_values.hpp"
#include "orbit_envelope/envelope/parallel.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

// ---- the orbits ----

void OrbitStore::push_back(const PreparedOrbit& orbit) {
    // A full piece is never grown but followed by a new one: orbits never
    // move, so a run taken out may point at them.
    if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
        pieces_.emplace_back();
        pieces_.back().reserve(std::max<std::size_t>(1024, size_ / 2));
        starts_.push_back(size_);
    }
    pieces_.back().push_back(orbit);
    ++size_;
}

void OrbitStore::append(OrbitStore&& other) {
    for (auto& piece : other.pieces_) {
        if (piece.empty()) continue;
        starts_.push_back(size_);
        size_ += piece.size();
        pieces_.push_back(std::move(piece));
    }
    other = OrbitStore();
}

void OrbitStore::reserve(std::size_t count) {
    if (pieces_.empty()) {
        pieces_.emplace_back();
        starts_.push_back(0);
    }
    pieces_.back().reserve(count);
}

const PreparedOrbit& OrbitStore::operator[](std::size_t index) const {
    const auto at = std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1;
    return pieces_[static_cast<std::size_t>(at)][index - starts_[static_cast<std::size_t>(at)]];
}

std::vector<std::pair<const PreparedOrbit*, std::size_t>> OrbitStore::spans(std::size_t first,
                                                                            std::size_t last) const {
    std::vector<std::pair<const PreparedOrbit*, std::size_t>> out;
    auto piece = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), first) - starts_.begin() - 1);
    while (first < last) {
        const std::size_t offset = first - starts_[piece];
        const std::size_t n = std::min(last - first, pieces_[piece].size() - offset);
        out.emplace_back(pieces_[piece].data() + offset, n);
        first += n;
        ++piece;
    }
    return out;
}

void OrbitStore::release_before(std::size_t index) {
    // The last piece stays: more orbits may be added to it.
    for (std::size_t p = 0; p + 1 < pieces_.size() && starts_[p + 1] <= index; ++p) {
        std::vector<PreparedOrbit>().swap(pieces_[p]);
    }
}

void OrbitStore::copy(std::size_t first, std::size_t last, std::vector<PreparedOrbit>& out) const {
    out.clear();
    out.reserve(last - first);
    for (std::size_t k = first; k < last; ++k) out.push_back((*this)[k]);
}

// ---- the site's motion ----

SiteMotion::SiteMotion(std::shared_ptr<const SitePropagator> propagator, double minutes, double when_jd)
    : propagator_(std::move(propagator)), minutes_(minutes), when_jd_(when_jd) {}

bool SiteMotion::too_far(double epoch_jd) const {
    // The epoch is TT, the instant UTC: a minute is nothing to ten years.
    return !(std::fabs(epoch_jd - when_jd_) <= MAX_EPOCH_SPAN_DAYS);
}

void SiteMotion::reserve(std::size_t samples) {
    // Once orbits came in pieces, more pieces follow: no room ahead then.
    if (orbits_.size() == 0) orbits_.reserve(samples);
    mag_h_.reserve(samples);
    mag_g_.reserve(samples);
    q_.reserve(samples);
    last_observed_.reserve(samples);
    rate_.reserve(samples);
    angle_.reserve(samples);
    place_.reserve(samples);
    tomorrow_.reserve(samples);
}

void SiteMotion::add(const PreparedOrbit& orbit, float h, float g, double q, std::int32_t last_observed) {
    orbits_.push_back(orbit);
    if (too_far(orbit.epoch_jd)) ++far_epoch_;
    mag_h_.push_back(h);
    mag_g_.push_back(g);
    q_.push_back(q);
    last_observed_.push_back(last_observed);
    moved_all_ = false;
}

void SiteMotion::append(SiteMotion&& part) {
    orbits_.append(std::move(part.orbits_));
    far_epoch_ += part.far_epoch_;
    part.far_epoch_ = 0;
    append_values(mag_h_, part.mag_h_);
    append_values(mag_g_, part.mag_g_);
    append_values(q_, part.q_);
    append_values(last_observed_, part.last_observed_);
    moved_all_ = false;
}

void SiteMotion::note_run(std::size_t k, std::uint32_t object) {
    // Runs of one object and epoch move together, a few hundred at a time.
    const double epoch = orbits_[k].epoch_jd;
    if (run_starts_.empty() || k - run_starts_.back() >= RUN_LENGTH || object != last_object_ ||
        epoch != last_epoch_)
        run_starts_.push_back(k);
    last_object_ = object;
    last_epoch_ = epoch;
}

std::vector<SiteMotion::Run> SiteMotion::take_runs() {
    std::vector<Run> runs;
    if (run_starts_.size() < 2) return runs;
    // Every run but the last is complete: a new one has begun after it.
    const std::size_t open = run_starts_.back();
    runs.reserve(run_starts_.size() - 1);
    for (std::size_t r = 0; r + 1 < run_starts_.size(); ++r) {
        Run run;
        run.first = run_starts_[r];
        run.spans = orbits_.spans(run_starts_[r], run_starts_[r + 1]);
        runs.push_back(std::move(run));
    }
    run_starts_.assign(1, open);
    return runs;
}

void SiteMotion::move(Run& run) const {
    if (!run.spans.empty()) {
        run.orbits.clear();
        for (const auto& [at, n] : run.spans) run.orbits.insert(run.orbits.end(), at, at + n);
        run.spans.clear();
    }
    const std::size_t count = run.orbits.size();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    std::vector<Vec3> p0(count, {NaN, NaN, NaN}), p1(count, {NaN, NaN, NaN});
    run.tomorrow.assign(count, {NaN, NaN, NaN});
    // A run is one epoch: too far for one, too far for all.
    if (count > 0 && !too_far(run.orbits.front().epoch_jd))
        propagator_->places(run.orbits.data(), count, p0.data(), p1.data(), run.tomorrow.data());
    run.rates.resize(count);
    run.angles.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const SkyMotion seen = motion_between_places(p0[k], p1[k], minutes_);
        run.rates[k] = seen.rate;
        run.angles[k] = seen.angle;
    }
    run.places = std::move(p0);
}

void SiteMotion::file(const Run& run) {
    const std::size_t end = run.first + run.rates.size();
    if (rate_.size() < end) {
        rate_.resize(end);
        angle_.resize(end);
        place_.resize(end);
        tomorrow_.resize(end);
    }
    const auto at = static_cast<std::ptrdiff_t>(run.first);
    std::copy(run.rates.begin(), run.rates.end(), rate_.begin() + at);
    std::copy(run.angles.begin(), run.angles.end(), angle_.begin() + at);
    std::copy(run.places.begin(), run.places.end(), place_.begin() + at);
    std::copy(run.tomorrow.begin(), run.tomorrow.end(), tomorrow_.begin() + at);
}

std::pair<std::size_t, std::size_t> SiteMotion::put_moved(Run&& run) {
    file(run);
    return {run.first, run.rates.size()};
}

void SiteMotion::finish() {
    if (moved_all_) return;
    const std::size_t n = size();
    rate_.resize(n);
    angle_.resize(n);
    place_.resize(n);
    tomorrow_.resize(n);
    // The runs not taken out yet.
    const std::size_t runs = run_starts_.size();
    for_each_index(runs, [&] {
        return [&, run = Run()](std::size_t r) mutable {
            const std::size_t first = run_starts_[r], last = r + 1 < runs ? run_starts_[r + 1] : n;
            run.first = first;
            orbits_.copy(first, last, run.orbits);
            move(run);
            file(run);
        };
    });
    moved_all_ = true;
}

}  // namespace larkspan::orbit_envelope
