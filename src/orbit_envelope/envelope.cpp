#include "orbit_envelope/envelope.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "orbit_envelope/nbody.hpp"
#include "orbit_envelope/parallel.hpp"
#include "orbit_envelope/propagation.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;
constexpr double TENTH_TOLERANCE = 1e-9;

double median_of_sorted(const std::vector<double>& v) {
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same without sorting everything; reorders `v`.
double median(std::vector<double>& v) {
    const std::size_t n = v.size();
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (n % 2 == 1) return *mid;
    return (*std::max_element(v.begin(), mid) + *mid) / 2;
}

// `sorted` holds angles in [0, 360), ascending.
Arc arc_of_sorted(const std::vector<double>& sorted) {
    const std::size_t n = sorted.size();
    if (n == 1) return {sorted[0], sorted[0], false};
    std::size_t largest = 0;
    double largest_gap = -1;
    for (std::size_t k = 0; k < n; ++k) {
        const double gap = k + 1 < n ? sorted[k + 1] - sorted[k] : sorted[0] + 360.0 - sorted[n - 1];
        if (gap > largest_gap) {
            largest_gap = gap;
            largest = k;
        }
    }
    const double start = sorted[(largest + 1) % n];
    const double end = sorted[largest];
    return {start, end, start > end};
}

}  // namespace

double floor_tenth(double value) { return std::floor(10 * value + TENTH_TOLERANCE) / 10 + 0.0; }
double ceil_tenth(double value) { return std::ceil(10 * value - TENTH_TOLERANCE) / 10 + 0.0; }

double round_tenth(double value) {
    if (!std::isfinite(value)) return value;
    // Printing with one decimal rounds the exact binary value, half to even.
    char buf[400];
    const auto printed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    double rounded = value;
    std::from_chars(buf, printed.ptr, rounded);
    return rounded + 0.0;
}

EnvelopeRow envelope_row(std::string designation, std::int64_t variants, std::vector<double> rates,
                         std::vector<double> angles) {
    EnvelopeRow row;
    row.designation = std::move(designation);
    row.variants = variants;
    const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
    row.rate_min = floor_tenth(*lowest);
    row.rate_max = ceil_tenth(*highest);
    row.rate_med = round_tenth(median(rates));
    for (double& a : angles) a = reduce(a, 360.0);
    std::sort(angles.begin(), angles.end());
    const Arc arc = arc_of_sorted(angles);
    row.pa_start = arc.start;
    row.pa_end = arc.end;
    row.pa_wraps = arc.wraps;
    // ceil of a width just below a whole degree; the int never shows -0.
    row.pa_width = static_cast<std::int64_t>(std::ceil(reduce(arc.end - arc.start, 360.0) - 1e-9));
    row.pa_med = median_of_sorted(angles);
    return row;
}

double percentile(std::vector<double>& v, double p) {
    // Selection instead of sorting: the value at the position and its upper neighbour.
    const double at = static_cast<double>(v.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(at));
    const auto it = v.begin() + static_cast<std::ptrdiff_t>(below);
    std::nth_element(v.begin(), it, v.end());
    if (below + 1 >= v.size()) return *it;
    const double next = *std::min_element(it + 1, v.end());
    return *it + (next - *it) * (at - static_cast<double>(below));
}

double percentile_of_sorted(const std::vector<double>& sorted, double p) {
    const double at = static_cast<double>(sorted.size() - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(at));
    if (below + 1 >= sorted.size()) return sorted.back();
    const double fraction = at - static_cast<double>(below);
    return sorted[below] + (sorted[below + 1] - sorted[below]) * fraction;
}

SiteRow site_row(std::string designation, std::vector<double> rates, std::vector<double> angles) {
    SiteRow row;
    row.designation = std::move(designation);
    row.variants = static_cast<std::int64_t>(rates.size());
    const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
    row.rate_min = *lowest;
    row.rate_max = *highest;
    row.rate_median = percentile(rates, 0.5);
    row.rate_p05 = percentile(rates, 0.05);
    row.rate_p95 = percentile(rates, 0.95);
    for (double& a : angles) a = reduce(a, 360.0);
    std::sort(angles.begin(), angles.end());
    const Arc arc = arc_of_sorted(angles);
    row.pa_start = arc.start;
    row.pa_end = arc.end;
    row.pa_width = reduce(arc.end - arc.start, 360.0);
    return row;
}

SiteRow site_row_without_motion(std::string designation) {
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    return SiteRow{std::move(designation), 0, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE};
}

Arc circular_envelope(std::vector<double> angles_deg) {
    for (double& a : angles_deg) a = reduce(a, 360.0);
    std::sort(angles_deg.begin(), angles_deg.end());
    return arc_of_sorted(angles_deg);
}

std::string pa_text(const EnvelopeRow& row) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3lld° - %3lld°", static_cast<long long>(std::floor(row.pa_start)),
                  static_cast<long long>(std::ceil(row.pa_end)));
    return buf;
}

const char* propagation_name(Propagation propagation) {
    return propagation == Propagation::n_body ? "n-body" : "two-body";
}

std::optional<Propagation> parse_propagation(std::string_view text) {
    if (text == "n-body") return Propagation::n_body;
    if (text == "two-body") return Propagation::two_body;
    return std::nullopt;
}

MotionCollector::~MotionCollector() = default;

MotionCollector::MotionCollector(double when_jd, double cadence_seconds, const std::optional<Site>& site,
                                 Propagation propagation)
    : t0_(when_jd),
      t1_(when_jd + cadence_seconds / DAY_SECONDS),
      minutes_(cadence_seconds / 60),
      propagation_(propagation),
      earth0_(earth_heliocentric_ecliptic(t0_)),
      earth1_(earth_heliocentric_ecliptic(t1_)) {
    if (site) {
        site_ = site;
        site0_ = observer_at(*site, t0_);
        site1_ = observer_at(*site, t1_);
        if (propagation_ == Propagation::n_body) nbody_ = std::make_unique<NBodyModel>(*site0_, *site1_);
    }
    moves_later_ = nbody_ != nullptr;
}

MotionCollector::MotionCollector(const MotionCollector& whole, PartOf)
    : t0_(whole.t0_),
      t1_(whole.t1_),
      minutes_(whole.minutes_),
      propagation_(whole.propagation_),
      site_(whole.site_),
      site0_(whole.site0_),
      site1_(whole.site1_),
      moves_later_(whole.moves_later_),
      earth0_(whole.earth0_),
      earth1_(whole.earth1_) {}

MotionCollector::MotionCollector(MotionCollector&&) noexcept = default;
MotionCollector& MotionCollector::operator=(MotionCollector&&) noexcept = default;

MotionCollector MotionCollector::part() const { return MotionCollector(*this, PartOf{}); }

void MotionCollector::absorb(MotionCollector&& part,
                             const std::function<void(std::size_t, std::size_t)>& after_each) {
    groups_.reset();
    moved_all_ = false;
    // The part's groups are its own numbers: each becomes this collector's
    // at the part's first sample of it.
    constexpr std::uint32_t UNSET = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> ids(part.names_.size(), UNSET);
    for (std::size_t j = 0; j < part.group_.size(); ++j) {
        const std::uint32_t local = part.group_[j];
        if (ids[local] == UNSET) ids[local] = group_of(part.names_[local]);
        group_.push_back(ids[local]);
        if (site0_) note_stretch(group_.size() - 1);
        if (moves_later_) note_run(group_.size() - 1, part.pending_[j].epoch_jd);
        if (after_each) after_each(names_.size(), group_.size());
    }
    pending_.append(std::move(part.pending_));
    // The part's buffer is taken over only where it beats the room reserved
    // here (an empty part must not take that room away).
    const auto append = [](auto& to, auto& from) {
        if (to.empty() && to.capacity() < from.size()) {
            to = std::move(from);
        } else {
            to.insert(to.end(), from.begin(), from.end());
        }
    };
    append(rate_, part.rate_);
    append(angle_, part.angle_);
    append(site_rate_, part.site_rate_);
    append(site_angle_, part.site_angle_);
    append(site_place_, part.site_place_);
    append(mag_h_, part.mag_h_);
    append(mag_g_, part.mag_g_);
    // Two-body places come with the samples; n-body ones when their runs come back.
    if (site0_ && !moves_later_) reduce_stretches();
}

void MotionCollector::Orbits::push_back(const PreparedOrbit& orbit) {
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

void MotionCollector::Orbits::append(Orbits&& other) {
    for (auto& piece : other.pieces_) {
        if (piece.empty()) continue;
        starts_.push_back(size_);
        size_ += piece.size();
        pieces_.push_back(std::move(piece));
    }
    other = Orbits();
}

void MotionCollector::Orbits::reserve(std::size_t count) {
    if (pieces_.empty()) {
        pieces_.emplace_back();
        starts_.push_back(0);
    }
    pieces_.back().reserve(count);
}

const PreparedOrbit& MotionCollector::Orbits::operator[](std::size_t index) const {
    const auto at = std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1;
    return pieces_[static_cast<std::size_t>(at)][index - starts_[static_cast<std::size_t>(at)]];
}

std::vector<std::pair<const PreparedOrbit*, std::size_t>> MotionCollector::Orbits::spans(std::size_t first,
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

void MotionCollector::Orbits::release_before(std::size_t index) {
    // The last piece stays: more orbits may be added to it.
    for (std::size_t p = 0; p + 1 < pieces_.size() && starts_[p + 1] <= index; ++p) {
        std::vector<PreparedOrbit>().swap(pieces_[p]);
    }
}

void MotionCollector::Orbits::copy(std::size_t first, std::size_t last, std::vector<PreparedOrbit>& out) const {
    out.clear();
    out.reserve(last - first);
    for (std::size_t k = first; k < last; ++k) out.push_back((*this)[k]);
}

void MotionCollector::note_run(std::size_t k, double epoch_jd) {
    // Runs of one object and epoch move together, a few hundred at a time.
    if (run_starts_.empty() || k - run_starts_.back() >= RUN_LENGTH || group_[k] != group_[k - 1] ||
        epoch_jd != last_run_epoch_)
        run_starts_.push_back(k);
    last_run_epoch_ = epoch_jd;
}

std::vector<MotionCollector::Run> MotionCollector::take_runs() {
    std::vector<Run> runs;
    if (!moves_later_ || run_starts_.size() < 2) return runs;
    // Every run but the last is complete: a new one has begun after it.
    const std::size_t open = run_starts_.back();
    runs.reserve(run_starts_.size() - 1);
    for (std::size_t r = 0; r + 1 < run_starts_.size(); ++r) {
        Run run;
        run.first = run_starts_[r];
        run.spans = pending_.spans(run_starts_[r], run_starts_[r + 1]);
        runs.push_back(std::move(run));
    }
    run_starts_.assign(1, open);
    return runs;
}

void MotionCollector::move(Run& run) const {
    if (!run.spans.empty()) {
        run.orbits.clear();
        for (const auto& [at, n] : run.spans) run.orbits.insert(run.orbits.end(), at, at + n);
        run.spans.clear();
    }
    const std::size_t count = run.orbits.size();
    std::vector<Vec3> p0(count), p1(count);
    nbody_->places(run.orbits.data(), count, p0.data(), p1.data());
    run.rates.resize(count);
    run.angles.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        const SkyMotion seen = motion_between_places(p0[k], p1[k], minutes_);
        run.rates[k] = seen.rate;
        run.angles[k] = seen.angle;
    }
    run.places = std::move(p0);
}

void MotionCollector::put_moved(Run&& run) {
    const std::size_t end = run.first + run.rates.size();
    if (site_rate_.size() < end) {
        site_rate_.resize(end);
        site_angle_.resize(end);
        site_place_.resize(end);
    }
    const auto at = static_cast<std::ptrdiff_t>(run.first);
    std::copy(run.rates.begin(), run.rates.end(), site_rate_.begin() + at);
    std::copy(run.angles.begin(), run.angles.end(), site_angle_.begin() + at);
    std::copy(run.places.begin(), run.places.end(), site_place_.begin() + at);
    // Runs never cross stretches: a new one starts with each object.
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), run.first,
                                        [](std::size_t k, const Stretch& s) { return k < s.first; });
    if (after != stretches_.begin()) std::prev(after)->placed += run.rates.size();
    reduce_stretches();
}

void MotionCollector::reserve(std::size_t samples) {
    group_.reserve(samples);
    rate_.reserve(samples);
    angle_.reserve(samples);
    if (site0_) {
        // Once orbits came in pieces, more pieces follow: no room ahead then.
        if (pending_.size() == 0) pending_.reserve(samples);
        mag_h_.reserve(samples);
        mag_g_.reserve(samples);
        site_rate_.reserve(samples);
        site_angle_.reserve(samples);
        site_place_.reserve(samples);
    }
}

std::uint32_t MotionCollector::group_of(const std::string& designation) {
    // Variants of one object usually stand together: skip the lookup then.
    if (!names_.empty() && names_[last_group_] == designation) return last_group_;
    const auto [it, added] = ids_.try_emplace(designation, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(designation);
    last_group_ = it->second;
    return last_group_;
}

namespace {
struct Motion {
    double rate, angle;
};
// Rate (arcsec/min) and position angle (degrees) between two directions.
Motion motion_between(const RaDec& d0, const RaDec& d1, double minutes) {
    const double dra = std::atan2(std::sin(d1.ra - d0.ra), std::cos(d1.ra - d0.ra)) * std::cos((d0.dec + d1.dec) / 2);
    const double ddec = d1.dec - d0.dec;
    return {std::sqrt(dra * dra + ddec * ddec) * ARCSEC_PER_RADIAN / minutes,
            reduce(std::atan2(dra, ddec) * RAD_TO_DEG, 360.0)};
}
}  // namespace

void MotionCollector::add(const SampleOrbit& s) {
    // Prepared once and placed at both instants: the same bits as two passes.
    if (last_epoch_.empty() || last_epoch_ != s.epoch) {
        last_epoch_jd_ = packed_epoch_to_jd(s.epoch);
        last_epoch_ = s.epoch;
    }
    const PreparedOrbit orbit = prepare_orbit(s, last_epoch_jd_);
    group_.push_back(group_of(s.designation));
    if (!site0_) {
        const RaDec d0 = geocentric_direction(position_at(orbit, t0_), earth0_);
        const RaDec d1 = geocentric_direction(position_at(orbit, t1_), earth1_);
        const Motion m = motion_between(d0, d1, minutes_);
        rate_.push_back(m.rate);
        angle_.push_back(m.angle);
        return;
    }
    // One Kepler solution per instant serves both: the site's light-time
    // corrected place is a short step along the orbit from it.
    const State s0 = state_at(orbit, t0_), s1 = state_at(orbit, t1_);
    const Motion geo =
        motion_between(geocentric_direction(s0.p, earth0_), geocentric_direction(s1.p, earth1_), minutes_);
    rate_.push_back(geo.rate);
    angle_.push_back(geo.angle);
    pending_.push_back(orbit);
    note_stretch(group_.size() - 1);
    constexpr float NO_NUMBER = std::numeric_limits<float>::quiet_NaN();
    mag_h_.push_back(s.magnitude_h ? static_cast<float>(*s.magnitude_h) : NO_NUMBER);
    mag_g_.push_back(s.slope_g ? static_cast<float>(*s.slope_g) : NO_NUMBER);
    if (moves_later_) {
        moved_all_ = false;
        note_run(group_.size() - 1, orbit.epoch_jd);
        return;
    }
    const double gm = orbit_gm(orbit);
    const Vec3 place0 = astrometric_vector(s0, gm, t0_, *site0_);
    site_place_.push_back(place0);
    const SkyMotion seen = motion_between_places(place0, astrometric_vector(s1, gm, t1_, *site1_), minutes_);
    site_rate_.push_back(seen.rate);
    site_angle_.push_back(seen.angle);
}

const std::vector<double>& MotionCollector::site_rates() const {
    site_motion();
    return site_rate_;
}

const std::vector<double>& MotionCollector::site_angles() const {
    site_motion();
    return site_angle_;
}

void MotionCollector::site_motion() const {
    if (!moves_later_ || moved_all_) return;
    const std::size_t n = size();
    site_rate_.resize(n);
    site_angle_.resize(n);
    site_place_.resize(n);
    // The runs not taken out yet.
    const std::size_t runs = run_starts_.size();
    for_each_index(runs, [&] {
        return [&, run = Run()](std::size_t r) mutable {
            const std::size_t first = run_starts_[r], last = r + 1 < runs ? run_starts_[r + 1] : n;
            run.first = first;
            pending_.copy(first, last, run.orbits);
            move(run);
            const auto at = static_cast<std::ptrdiff_t>(first);
            std::copy(run.rates.begin(), run.rates.end(), site_rate_.begin() + at);
            std::copy(run.angles.begin(), run.angles.end(), site_angle_.begin() + at);
            std::copy(run.places.begin(), run.places.end(), site_place_.begin() + at);
        };
    });
    moved_all_ = true;
}

const MotionCollector::Groups& MotionCollector::groups() const {
    if (groups_ && groups_->members.size() == group_.size()) return *groups_;
    // Sample indices ordered by group (a counting sort), groups by name.
    Groups& g = groups_.emplace();
    const std::size_t n = group_.size();
    g.start.assign(names_.size() + 1, 0);
    for (const auto k : group_) ++g.start[k + 1];
    for (std::size_t k = 0; k < names_.size(); ++k) g.start[k + 1] += g.start[k];
    g.members.resize(n);
    {
        std::vector<std::size_t> next(g.start.begin(), g.start.end() - 1);
        for (std::size_t k = 0; k < n; ++k) g.members[next[group_[k]]++] = static_cast<std::uint32_t>(k);
    }
    g.order.resize(names_.size());
    for (std::uint32_t k = 0; k < g.order.size(); ++k) g.order[k] = k;
    // std::string compares bytes as unsigned: UTF-8 byte order is code-point order.
    std::sort(g.order.begin(), g.order.end(), [&](auto a, auto b) { return names_[a] < names_[b]; });
    return *groups_;
}

namespace {
// The finite pairs of one group.
void finite_pairs(const std::vector<double>& rate, const std::vector<double>& angle,
                  const std::uint32_t* first, const std::uint32_t* last, std::vector<double>& rates,
                  std::vector<double>& angles) {
    rates.clear();
    angles.clear();
    for (auto it = first; it != last; ++it) {
        if (std::isfinite(rate[*it]) && std::isfinite(angle[*it])) {
            rates.push_back(rate[*it]);
            angles.push_back(angle[*it]);
        }
    }
}
std::string no_motion_message(const std::string& name) {
    return "Keine Variante von " + name + " ergibt eine endliche Bewegung; die Hülle kann nicht berechnet werden.";
}
}  // namespace

std::vector<EnvelopeRow> MotionCollector::rows() const {
    const Groups& g = groups();
    std::vector<EnvelopeRow> rows(g.order.size());
    for_each_index(rows.size(), [&] {
        return [&, rates = std::vector<double>(), angles = std::vector<double>()](std::size_t i) mutable {
            const auto k = g.order[i];
            const std::uint32_t* first = g.members.data() + g.start[k];
            const std::uint32_t* last = g.members.data() + g.start[k + 1];
            finite_pairs(rate_, angle_, first, last, rates, angles);
            if (rates.empty()) throw Error(no_motion_message(names_[k]));
            rows[i] = envelope_row(names_[k], static_cast<std::int64_t>(last - first), rates, angles);
        };
    });
    return rows;
}

std::vector<SiteRow> MotionCollector::site_rows() const {
    std::vector<SiteRow> rows;
    if (!site0_) return rows;
    const Groups& g = groups();
    const std::vector<double>& site_rate = site_rates();
    const std::vector<double>& site_angle = site_angles();
    rows.resize(g.order.size());
    for_each_index(rows.size(), [&] {
        return [&, rates = std::vector<double>(), angles = std::vector<double>()](std::size_t i) mutable {
            const auto k = g.order[i];
            finite_pairs(site_rate, site_angle, g.members.data() + g.start[k], g.members.data() + g.start[k + 1],
                         rates, angles);
            rows[i] = rates.empty() ? site_row_without_motion(names_[k]) : site_row(names_[k], rates, angles);
        };
    });
    return rows;
}

std::vector<MotionPicture> MotionCollector::pictures(const std::vector<EnvelopeRow>& rows,
                                                     const std::vector<SiteRow>& site_rows, std::size_t limit) const {
    const Groups& g = groups();
    const std::size_t count = std::min({g.order.size(), rows.size(), limit});
    std::vector<MotionPicture> out(count);
    const auto add_points = [](const std::vector<double>& rate, const std::vector<double>& angle,
                               std::uint32_t k, std::vector<float>& rates, std::vector<float>& angles) {
        if (std::isfinite(rate[k]) && std::isfinite(angle[k])) {
            rates.push_back(static_cast<float>(rate[k]));
            angles.push_back(static_cast<float>(angle[k]));
        }
    };
    const std::vector<double>* site_rate = site0_ ? &site_rates() : nullptr;
    const std::vector<double>* site_angle = site0_ ? &site_angles() : nullptr;
    for_each_index(count, [&] {
        return [&](std::size_t i) {
            const auto k = g.order[i];
            MotionPicture& pic = out[i];
            pic.designation = names_[k];
            const EnvelopeRow& r = rows[i];
            pic.geo = {r.rate_min, r.rate_max, r.pa_start, r.pa_end};
            const bool with_site = site_rate && i < site_rows.size() && site_rows[i].variants > 0;
            if (with_site) {
                const SiteRow& t = site_rows[i];
                pic.site = MotionBand{t.rate_min, t.rate_max, t.pa_start, t.pa_end};
            }
            const std::size_t n = g.start[k + 1] - g.start[k];
            pic.geo_rate.reserve(n);
            pic.geo_pa.reserve(n);
            if (with_site) {
                pic.site_rate.reserve(n);
                pic.site_pa.reserve(n);
            }
            for (std::size_t j = g.start[k]; j < g.start[k + 1]; ++j) {
                const auto m = g.members[j];
                add_points(rate_, angle_, m, pic.geo_rate, pic.geo_pa);
                if (with_site) add_points(*site_rate, *site_angle, m, pic.site_rate, pic.site_pa);
            }
            // The band as the points lie, not widened to the report's tenths.
            if (!pic.geo_rate.empty()) {
                const auto [lowest, highest] = std::minmax_element(pic.geo_rate.begin(), pic.geo_rate.end());
                pic.geo.rate_min = *lowest;
                pic.geo.rate_max = *highest;
            }
        };
    });
    return out;
}

std::vector<EnvelopeRow> make_rows(const std::vector<SampleOrbit>& samples, double when_jd, double cadence_seconds) {
    MotionCollector motions(when_jd, cadence_seconds);
    motions.reserve(samples.size());
    for (const SampleOrbit& s : samples) motions.add(s);
    return motions.rows();
}

}  // namespace larkspan::orbit_envelope
