#include "orbit_envelope/envelope/collector.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "orbit_envelope/envelope/parallel.hpp"

namespace larkspan::orbit_envelope {

MotionCollector::~MotionCollector() = default;
MotionCollector::MotionCollector(MotionCollector&&) noexcept = default;
MotionCollector& MotionCollector::operator=(MotionCollector&&) noexcept = default;

MotionCollector::MotionCollector(double when_jd, double cadence_seconds, const std::optional<Site>& site,
                                 Propagation propagation)
    : geo_(when_jd, cadence_seconds) {
    if (!site) return;
    const ObserverInstant at0 = observer_at(*site, when_jd);
    const ObserverInstant at1 = observer_at(*site, when_jd + cadence_seconds / DAY_SECONDS);
    const ObserverInstant tomorrow = observer_at(*site, when_jd + TOMORROW_DAYS);
    std::shared_ptr<const SitePropagator> propagator = make_site_propagator(propagation, at0, at1, tomorrow);
    site_.emplace(SiteSide{*site, at0, at1, SiteMotion(std::move(propagator), cadence_seconds / 60, when_jd), {}});
}

MotionCollector::MotionCollector(const GeocentricMotion& geo, const std::optional<SiteSide>& site)
    : geo_(geo.part()) {
    if (site) site_.emplace(SiteSide{site->site, site->at0, site->at1, site->motion.part(), {}});
}

MotionCollector MotionCollector::part() const { return MotionCollector(geo_, site_); }

void MotionCollector::reserve(std::size_t samples) {
    groups_.reserve(samples);
    geo_.reserve(samples);
    if (site_) site_->motion.reserve(samples);
}

void MotionCollector::add(const SampleOrbit& s) {
    // Prepared once and placed at both instants: the same bits as two passes.
    if (last_epoch_.empty() || last_epoch_ != s.epoch) {
        last_epoch_jd_ = packed_epoch_to_jd(s.epoch);
        last_epoch_ = s.epoch;
    }
    const PreparedOrbit orbit = prepare_orbit(s, last_epoch_jd_);
    groups_.add(s.designation);
    geo_.add(orbit);
    if (!site_) return;
    constexpr float NO_NUMBER = std::numeric_limits<float>::quiet_NaN();
    site_->motion.add(orbit, s.magnitude_h ? static_cast<float>(*s.magnitude_h) : NO_NUMBER,
                      s.slope_g ? static_cast<float>(*s.slope_g) : NO_NUMBER,
                      s.semi_major_axis * (1 - s.eccentricity), s.last_observed);
    file(size() - 1);
}

void MotionCollector::file(std::size_t k) {
    site_->walk.note(k, groups_);
    site_->motion.note_run(k, groups_.object_of(k));
}

void MotionCollector::absorb(MotionCollector&& part,
                             const std::function<void(std::size_t, std::size_t)>& after_each) {
    if (site_) site_->motion.append(std::move(part.site_->motion));
    groups_.absorb(std::move(part.groups_), [&](std::size_t k) {
        if (site_) file(k);
        if (after_each) after_each(objects(), size());
    });
    geo_.append(std::move(part.geo_));
}

std::vector<MotionCollector::Run> MotionCollector::take_runs() {
    return site_ ? site_->motion.take_runs() : std::vector<Run>{};
}

void MotionCollector::move(Run& run) const { site_->motion.move(run); }

void MotionCollector::put_moved(Run&& run) {
    const auto [first, count] = site_->motion.put_moved(std::move(run));
    site_->walk.placed(first, count);
    site_->walk.reduce(site_->motion, groups_);
}

std::vector<EnvelopeRow> MotionCollector::rows() const { return geo_.rows(groups_); }

std::vector<SiteRow> MotionCollector::site_rows() {
    std::vector<SiteRow> rows;
    if (!site_) return rows;
    site_->motion.finish();
    const ObjectGroups::Ordered& g = groups_.ordered();
    const std::vector<double>& site_rate = site_->motion.rates();
    const std::vector<double>& site_angle = site_->motion.angles();
    rows.resize(g.order.size());
    for_each_index(rows.size(), [&] {
        return [&, rates = std::vector<double>(), angles = std::vector<double>()](std::size_t i) mutable {
            const std::string& name = groups_.name(g.order[i]);
            finite_pairs(site_rate, site_angle, g.begin(i), g.end(i), rates, angles);
            rows[i] = rates.empty() ? site_row_without_motion(name) : site_row(name, rates, angles);
        };
    });
    return rows;
}

std::vector<MotionPicture> MotionCollector::pictures(const std::vector<EnvelopeRow>& rows,
                                                     const std::vector<SiteRow>& site_rows, std::size_t limit) {
    const ObjectGroups::Ordered& g = groups_.ordered();
    const std::size_t count = std::min({g.order.size(), rows.size(), limit});
    std::vector<MotionPicture> out(count);
    const auto add_points = [](const std::vector<double>& rate, const std::vector<double>& angle,
                               std::uint32_t k, std::vector<float>& rates, std::vector<float>& angles) {
        if (std::isfinite(rate[k]) && std::isfinite(angle[k])) {
            rates.push_back(static_cast<float>(rate[k]));
            angles.push_back(static_cast<float>(angle[k]));
        }
    };
    if (site_) site_->motion.finish();
    const std::vector<double>* site_rate = site_ ? &site_->motion.rates() : nullptr;
    const std::vector<double>* site_angle = site_ ? &site_->motion.angles() : nullptr;
    for_each_index(count, [&] {
        return [&](std::size_t i) {
            MotionPicture& pic = out[i];
            pic.designation = groups_.name(g.order[i]);
            const EnvelopeRow& r = rows[i];
            pic.geo = {r.rate_min, r.rate_max, r.pa_start, r.pa_end};
            const bool with_site = site_rate && i < site_rows.size() && site_rows[i].variants > 0;
            if (with_site) {
                const SiteRow& t = site_rows[i];
                pic.site = MotionBand{t.rate_min, t.rate_max, t.pa_start, t.pa_end};
            }
            const auto n = static_cast<std::size_t>(g.end(i) - g.begin(i));
            pic.geo_rate.reserve(n);
            pic.geo_pa.reserve(n);
            if (with_site) {
                pic.site_rate.reserve(n);
                pic.site_pa.reserve(n);
            }
            for (const std::uint32_t* m = g.begin(i); m != g.end(i); ++m) {
                add_points(geo_.rates(), geo_.angles(), *m, pic.geo_rate, pic.geo_pa);
                if (with_site) add_points(*site_rate, *site_angle, *m, pic.site_rate, pic.site_pa);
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

EnvelopeResult MotionCollector::result(const ResultOptions& options) {
    EnvelopeResult out;
    std::vector<EnvelopeRow> rows = this->rows();
    std::vector<SiteRow> seen = site_rows();
    Plan plan;
    if (site_) plan = this->plan(seen, options.plan, options.sky_points);
    std::vector<MotionPicture> drawn = pictures(rows, seen, options.pictures);
    out.sky = plan.sky;
    out.skipped_far_epoch = skipped_far_epoch();
    out.objects.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ObjectEnvelope& o = out.objects[i];
        o.row = std::move(rows[i]);
        if (i < seen.size()) o.site = std::move(seen[i]);
        if (i < plan.rows.size()) o.plan = std::move(plan.rows[i]);
        if (i < drawn.size()) o.picture = std::move(drawn[i]);
    }
    return out;
}

std::vector<EnvelopeRow> make_rows(const std::vector<SampleOrbit>& samples, double when_jd, double cadence_seconds) {
    MotionCollector motions(when_jd, cadence_seconds);
    motions.reserve(samples.size());
    for (const SampleOrbit& s : samples) motions.add(s);
    return motions.rows();
}

}  // namespace larkspan::orbit_envelope
