#include "orbit_envelope/physics/nbody.hpp"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

namespace larkspan::orbit_envelope {
namespace {

constexpr double AU_KM = 149597870.7;
constexpr double J2000 = 2451545.0;
constexpr double C_AU_PER_DAY = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

constexpr double gm(double km3_per_s2) { return km3_per_s2 * (86400.0 * 86400.0) / (AU_KM * AU_KM * AU_KM); }

// The body table: nodes every 1/8 day from J2000, made in chunks of 16 days.
constexpr double GRID = 0.125;
constexpr long CHUNK_NODES = 128;
// Chunks kept once no integration holds them, the latest let go: runs that
// follow one another over the same weeks build nothing twice (32 chunks:
// 2 MB, 512 days).
constexpr std::size_t RETAINED_CHUNKS = 32;

// Extrapolation: substeps 2, 4, 6, ... per column.
constexpr int MAX_COLUMNS = 8;
// The error allowed per step on the way to a later instant (NBodyModel::places).
constexpr double LATER_TOLERANCE = 1e-7;
// A step never starts below this distance scale: closer than the Moon's
// radius a variant is gone anyway.
constexpr double SMALLEST_SCALE = 1e-4;
// A variant that needs more steps than this is no result: it circles a
// body (an ordinary one takes at most a few hundred over ten years, close
// approaches included). Integrated alone, it costs about a second.
constexpr long MAX_STEPS = 50000;
// Variants in shared steps take part in every step, so one that needs
// thousands would hold up its mates (at up to RUN_LENGTH times its own
// cost): past this many steps the variants that set them leave and are
// integrated alone, and the others start again. Ordinary runs take a few
// steps over weeks and tens over years; 200 shared steps of RUN_LENGTH
// variants cost about 0.3 s.
constexpr long SHARED_STEPS = 200;


Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
double norm(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The bodies' states at one chunk's nodes. A node is computed when first
// read, since an integration in long steps reads few of them, and once: a
// thread that reads it while another computes it waits for that one.
class Chunk {
public:
    explicit Chunk(long index)
        : index_(index), data_(static_cast<std::size_t>((CHUNK_NODES + 1) * BODY_COUNT * 6)) {}

    // Node n (0 to CHUNK_NODES): per body x, y, z, vx, vy, vz.
    const double* node(long n) {
        if (!made_[static_cast<std::size_t>(n)].load(std::memory_order_acquire)) make(n);
        return data_.data() + n * BODY_COUNT * 6;
    }

private:
    void make(long n) {
        std::lock_guard lock(making_);
        if (made_[static_cast<std::size_t>(n)].load(std::memory_order_relaxed)) return;
        const BodyStates b = body_states(J2000 + static_cast<double>(index_ * CHUNK_NODES + n) * GRID);
        double* d = data_.data() + n * BODY_COUNT * 6;
        for (int i = 0; i < BODY_COUNT; ++i) {
            *d++ = b.p[i].x;
            *d++ = b.p[i].y;
            *d++ = b.p[i].z;
            *d++ = b.v[i].x;
            *d++ = b.v[i].y;
            *d++ = b.v[i].z;
        }
        made_[static_cast<std::size_t>(n)].store(true, std::memory_order_release);
    }

    long index_;
    std::vector<double> data_;
    std::array<std::atomic<bool>, CHUNK_NODES + 1> made_{};
    std::mutex making_;
};

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The node at or before a JD(TDB), counted from J2000.
long node_before(double t) { return static_cast<long>(std::floor((t - J2000) / GRID)); }

// The bodies' states at the nodes, made when an integration first needs a
// chunk and freed once no integration holds it and it has dropped out of the
// last RETAINED_CHUNKS let go. Each integration holds the few chunks its
// current step spans, so a run over years holds weeks.
class BodyTable {
public:
    BodyTable() = default;
    BodyTable(const BodyTable&) = delete;
    BodyTable& operator=(const BodyTable&) = delete;

    // One integration's hold on the chunks it reads, a run of consecutive
    // chunks moving with it.
    class Cursor {
    public:
        explicit Cursor(const BodyTable& table) : table_(table) {}
        ~Cursor() { hold_none(); }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;

        // Holds the chunks over [a, b] or [b, a] (JD TDB) and lets the others go.
        void cover(double a, double b) {
            hold(floor_div(node_before(std::min(a, b)), CHUNK_NODES),
                 floor_div(node_before(std::max(a, b)), CHUNK_NODES));
        }

        // Positions at a JD(TDB), by cubic Hermite interpolation between
        // the nodes around it.
        void positions(double t, Vec3* out) {
            const double at = (t - J2000) / GRID;
            const long k = static_cast<long>(std::floor(at));
            long c = floor_div(k, CHUNK_NODES);
            // A time on a chunk's first node is read from the chunk before,
            // which ends there, when that one is held.
            if (!held_.empty() && c == last() + 1 && k == c * CHUNK_NODES) c = last();
            // Outside the step's span (the first state, the Sun at an
            // instant): held too, beside the others when near them.
            if (held_.empty() || c + 4 < first_ || c > last() + 4) {
                hold(c, c);
            } else if (c < first_ || c > last()) {
                hold(std::min(first_, c), std::max(last(), c));
            }
            const long node = std::min(k - c * CHUNK_NODES, CHUNK_NODES - 1);
            const double s = at - static_cast<double>(c * CHUNK_NODES + node);
            const double s2 = s * s, s3 = s2 * s;
            const double h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * GRID;
            const double h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * GRID;
            Chunk& chunk = *held_[static_cast<std::size_t>(c - first_)];
            const double* a = chunk.node(node);
            const double* b = chunk.node(node + 1);
            for (int i = 0; i < BODY_COUNT; ++i, a += 6, b += 6) {
                out[i] = {h00 * a[0] + h10 * a[3] + h01 * b[0] + h11 * b[3],
                          h00 * a[1] + h10 * a[4] + h01 * b[1] + h11 * b[4],
                          h00 * a[2] + h10 * a[5] + h01 * b[2] + h11 * b[5]};
            }
        }

    private:
        long last() const { return first_ + static_cast<long>(held_.size()) - 1; }

        // Holds chunks lo..hi, keeping those held already.
        void hold(long lo, long hi) {
            if (!held_.empty() && lo == first_ && hi == last()) return;
            if (held_.empty() || hi < first_ || lo > last()) {
                hold_none();
                first_ = lo;
            }
            for (; first_ < lo; ++first_) {
                table_.let_go(first_, std::move(held_.front()));
                held_.pop_front();
            }
            for (; !held_.empty() && last() > hi; held_.pop_back()) table_.let_go(last(), std::move(held_.back()));
            for (; first_ > lo; --first_) held_.push_front(table_.chunk(first_ - 1));
            while (last() < hi) held_.push_back(table_.chunk(last() + 1));
        }

        void hold_none() {
            for (auto& chunk : held_) table_.let_go(first_++, std::move(chunk));
            held_.clear();
        }

        const BodyTable& table_;
        long first_ = 0;  // index of held_.front()
        std::deque<std::shared_ptr<Chunk>> held_;
    };

private:
    // Chunk `index`, the same for every cursor while any holds it.
    std::shared_ptr<Chunk> chunk(long index) const {
        std::lock_guard lock(mutex_);
        std::weak_ptr<Chunk>& slot = chunks_[index];
        std::shared_ptr<Chunk> found = slot.lock();
        if (!found) {
            found = std::make_shared<Chunk>(index);
            slot = found;
            forget_expired();
        }
        return found;
    }

    // A cursor no longer holds chunk `index`: it stays among the last ones let go.
    void let_go(long index, std::shared_ptr<Chunk> chunk) const {
        std::shared_ptr<Chunk> dropped;  // freed outside the lock
        std::lock_guard lock(mutex_);
        const auto same = std::find_if(retained_.begin(), retained_.end(),
                                       [&](const auto& r) { return r.first == index; });
        if (same != retained_.end()) retained_.erase(same);
        retained_.emplace_front(index, std::move(chunk));
        if (retained_.size() > RETAINED_CHUNKS) {
            dropped = std::move(retained_.back().second);
            retained_.pop_back();
        }
    }

    // The map's entries for chunks that are gone (under the lock).
    void forget_expired() const {
        if (chunks_.size() < 2 * live_ + 64) return;
        std::erase_if(chunks_, [](const auto& entry) { return entry.second.expired(); });
        live_ = chunks_.size();
    }

    mutable std::mutex mutex_;
    mutable std::map<long, std::weak_ptr<Chunk>> chunks_;
    mutable std::size_t live_ = 0;
    mutable std::deque<std::pair<long, std::shared_ptr<Chunk>>> retained_;
};

// Adds a body's pull (GM gm at p) to the accelerations f of n particles at
// x, y, w. Free of branches and aliasing, so that it runs on the vector unit.
void pull(std::size_t n, double gm, const Vec3& p, const double* __restrict x, const double* __restrict y,
          const double* __restrict w, double* __restrict fx, double* __restrict fy, double* __restrict fz) {
    const double px = p.x, py = p.y, pz = p.z;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = px - x[k], dy = py - y[k], dz = pz - w[k];
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double q = gm / (d2 * std::sqrt(d2));
        fx[k] += q * dx;
        fy[k] += q * dy;
        fz[k] += q * dz;
    }
}

// The smallest squared distance from p so far, in units of 1 / scale.
void nearest(std::size_t n, const Vec3& p, double scale, const double* __restrict x, const double* __restrict y,
             const double* __restrict w, double* __restrict closest) {
    const double px = p.x, py = p.y, pz = p.z;
    for (std::size_t k = 0; k < n; ++k) {
        const double dx = px - x[k], dy = py - y[k], dz = pz - w[k];
        const double d2 = (dx * dx + dy * dy + dz * dz) * scale;
        closest[k] = closest[k] < d2 ? closest[k] : d2;
    }
}

// Modified-midpoint substeps of each extrapolation column.
constexpr int substeps(int column) { return 2 * (column + 1); }

// Variants sharing an epoch, moved in the same steps. Positions are kept as
// the deviation from the variant's Kepler ellipse about the uniformly moving
// Sun: x(t) = X0 + V0 t + rho(t) + delta(t), t in days from the epoch.
class Swarm {
public:
    // More than one variant in shared steps, at most SHARED_STEPS of them
    // (see leaving()); a single one, up to MAX_STEPS.
    Swarm(const BodyTable& table, const PreparedOrbit* orbits, std::size_t count, double epoch_tdb)
        : n_(count), epoch_(epoch_tdb), cursor_(table), budget_(count > 1 ? SHARED_STEPS : MAX_STEPS) {
        // Runs of one epoch follow each other: the Sun's state is the same.
        thread_local double sun_epoch = std::numeric_limits<double>::quiet_NaN();
        thread_local Vec3 sun_p, sun_v;
        if (!(epoch_tdb == sun_epoch)) {
            double pvh[2][3], pvb[2][3];
            eraEpv00(J2000, epoch_tdb - J2000, pvh, pvb);
            sun_p = {pvb[0][0] - pvh[0][0], pvb[0][1] - pvh[0][1], pvb[0][2] - pvh[0][2]};
            sun_v = {pvb[1][0] - pvh[1][0], pvb[1][1] - pvh[1][1], pvb[1][2] - pvh[1][2]};
            sun_epoch = epoch_tdb;
        }
        sun0_ = sun_p;
        sunv_ = sun_v;
        const std::size_t n = n_;
        for (auto* v : {&px_, &py_, &pz_, &qx_, &qy_, &qz_, &e_, &mm_, &m0_, &gm_, &ehint_, &mhint_, &shint_, &chint_, &scale_,
                       &closest_})
            v->assign(n, 0.0);
        alive_.assign(n, 1);
        blame_.assign(n, 0);
        closest_.assign(n, std::numeric_limits<double>::infinity());
        earth_distance_.assign(n, 1.0);
        earth_speed_.assign(n, 1.0);
        z_.assign(6 * n, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            const PreparedOrbit& o = orbits[k];
            const Vec3 p = ecliptic_to_equator({o.a * o.xx, o.a * o.yx, o.a * o.zx});
            const Vec3 q = ecliptic_to_equator({o.b * o.xy, o.b * o.yy, o.b * o.zy});
            px_[k] = p.x, py_[k] = p.y, pz_[k] = p.z;
            qx_[k] = q.x, qy_[k] = q.y, qz_[k] = q.z;
            e_[k] = o.eccentricity;
            mm_[k] = o.motion_deg_per_day * ERFA_DD2R;
            m0_[k] = reduce(o.mean_anomaly_deg * ERFA_DD2R, ERFA_D2PI);
            gm_[k] = orbit_gm(o);
            ehint_[k] = solve_kepler(m0_[k], e_[k]);
            mhint_[k] = m0_[k];
            shint_[k] = std::sin(ehint_[k]);
            chint_[k] = std::cos(ehint_[k]);
            bool finite = std::isfinite(o.a) && std::isfinite(o.b) && o.a > 0 && std::isfinite(mm_[k]) &&
                          std::isfinite(m0_[k]) && std::isfinite(gm_[k]) && std::isfinite(ehint_[k]);
            for (double c : {p.x, p.y, p.z, q.x, q.y, q.z}) finite = finite && std::isfinite(c);
            if (!finite) alive_[k] = 0;
        }
    }

    // Moves every variant to t (days from the epoch).
    //   Returned: false when the steps ran past SHARED_STEPS and leaving()
    //             names the variants that set them; the swarm is of no use
    //             then.
    bool advance_to(double t) {
        f0_.resize(3 * n_);
        while (t_ != t) {
            const double left = t - t_;
            // The pull where the last step or states() ended is known already.
            if (f0_at_ != t_) evaluate(t_, z_.data(), f0_.data(), true);
            f0_at_ = NaN;
            double H = step_ != 0 && (step_ > 0) == (left > 0) ? step_ : initial_step(left);
            for (std::size_t k = 0; k < n_; ++k) scale_[k] = std::max(earth_distance_[k], SMALLEST_SCALE);
            // Retried with a shorter step until the extrapolation converges.
            for (;;) {
                // Within one part in 1e12 of the target: step onto it.
                const bool last = std::fabs(H) >= std::fabs(left) * (1 - 1e-12);
                if (last) H = left;
                double err = 0;
                std::size_t worst;
                cursor_.cover(epoch_ + t_, epoch_ + (t_ + H));
                const int column = attempt(H, f0_.data(), err, worst);
                if (worst < n_) ++blame_[worst];
                if (column >= 0) {
                    z_.swap(rows_[static_cast<std::size_t>(column)]);
                    t_ = last ? t : t_ + H;
                    for (std::size_t k = 0; k < n_; ++k)
                        if (alive_[k] && closest_[k] < 1) alive_[k] = 0;
                    double grow = err == 0 ? 4.0 : 0.94 * std::pow(0.65 / err, 1.0 / (2 * column + 1));
                    grow = std::clamp(grow, 0.2, 4.0);
                    if (column >= MAX_COLUMNS - 2) grow = std::min(grow, 0.7);
                    // A shortened last step says little about the next one.
                    if (!last || std::fabs(H * grow) > std::fabs(step_)) step_ = H * grow;
                    break;
                }
                H *= std::clamp(0.94 * std::pow(0.65 / err, 1.0 / (2 * MAX_COLUMNS - 1)), 0.05, 0.5);
                if (!(std::fabs(H) >= 1e-9)) {
                    // Nothing converges: what drives it (a variant deep in a
                    // body's field) is not a result.
                    kill_closest();
                    step_ = 0;
                    break;
                }
            }
            if (++steps_ > budget_) {
                if (budget_ < MAX_STEPS && !(leaving_ = setters()).empty()) return false;
                budget_ = MAX_STEPS;
                if (steps_ > MAX_STEPS) {
                    std::fill(alive_.begin(), alive_.end(), 0);
                    t_ = t;
                }
            }
        }
        return true;
    }

    // The error allowed per step from now on, as a share of each variant's
    // distance from the Earth (STEP_TOLERANCE until changed).
    void set_tolerance(double tolerance) { tolerance_ = tolerance; }

    // After advance_to returned false: the variants (indices, ascending)
    // to integrate alone.
    const std::vector<std::size_t>& leaving() const { return leaving_; }

    // The Sun's place (interpolated) at a JD(TDB).
    Vec3 sun_at(double tdb) {
        Vec3 body[BODY_COUNT];
        cursor_.positions(tdb, body);
        return body[SUN];
    }

    // Barycentric state and acceleration of variant k at the current time.
    struct Full {
        Vec3 x, v, a;
    };
    std::vector<Full> states() {
        f0_.resize(3 * n_);
        evaluate(t_, z_.data(), f0_.data(), true);
        f0_at_ = t_;
        const std::vector<double>& f = f0_;
        std::vector<Full> out(n_);
        const Vec3 origin = sun0_ + t_ * sunv_;
        for (std::size_t k = 0; k < n_; ++k) {
            if (!alive_[k] || closest_[k] < 1) {
                out[k] = {{NaN, NaN, NaN}, {NaN, NaN, NaN}, {NaN, NaN, NaN}};
                continue;
            }
            const double M = m0_[k] + mm_[k] * t_;
            const Anomaly an = kepler(k, M);
            const double c = an.cos_E, s = an.sin_E;
            const double edot = mm_[k] / (1 - e_[k] * c);
            const Vec3 rho = {px_[k] * (c - e_[k]) + qx_[k] * s, py_[k] * (c - e_[k]) + qy_[k] * s,
                              pz_[k] * (c - e_[k]) + qz_[k] * s};
            const Vec3 rhodot = {(-px_[k] * s + qx_[k] * c) * edot, (-py_[k] * s + qy_[k] * c) * edot,
                                 (-pz_[k] * s + qz_[k] * c) * edot};
            const double r = norm(rho);
            const double g = gm_[k] / (r * r * r);
            const Vec3 d = {z_[k], z_[n_ + k], z_[2 * n_ + k]};
            const Vec3 dv = {z_[3 * n_ + k], z_[4 * n_ + k], z_[5 * n_ + k]};
            out[k].x = origin + rho + d;
            out[k].v = sunv_ + rhodot + dv;
            out[k].a = Vec3{f[k], f[n_ + k], f[2 * n_ + k]} - g * rho;
        }
        return out;
    }

private:
    // The variants that set the steps: the fewest that had the largest
    // error in nine of ten attempts. All of them when the steps are
    // everyone's; none when no error was counted.
    std::vector<std::size_t> setters() const {
        std::vector<std::size_t> order(n_);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return blame_[a] > blame_[b]; });
        const long total = std::accumulate(blame_.begin(), blame_.end(), 0L);
        std::vector<std::size_t> out;
        long counted = 0;
        for (const std::size_t k : order) {
            if (10 * counted >= 9 * total) break;
            out.push_back(k);
            counted += blame_[k];
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    double initial_step(double left) {
        // A few times the shortest encounter time scale, distance over speed
        // (both from the evaluation at t_).
        double shortest = std::fabs(left);
        for (std::size_t k = 0; k < n_; ++k) {
            if (!alive_[k]) continue;
            shortest = std::min(shortest, 3 * std::max(earth_distance_[k], SMALLEST_SCALE) / earth_speed_[k]);
        }
        return std::copysign(std::max(shortest, 1e-6), left);
    }

    void kill_closest() {
        std::size_t worst = n_;
        for (std::size_t k = 0; k < n_; ++k)
            if (alive_[k] && (worst == n_ || earth_distance_[k] < earth_distance_[worst])) worst = k;
        if (worst < n_) alive_[worst] = 0;
    }

    // Kepler's equation from the last solution of the same variant: a
    // second-order guess and Newton's method, whose last step (below 1e-8 rad)
    // moves the sine and cosine by their series instead of a new evaluation.
    struct Anomaly {
        double E, sin_E, cos_E;
    };
    Anomaly kepler(std::size_t k, double M) {
        const double e = e_[k];
        const double s0 = shint_[k], c0 = chint_[k], dM = M - mhint_[k];
        const double d = 1 / (1 - e * c0);
        double E = ehint_[k] + dM * d - 0.5 * e * s0 * dM * dM * d * d * d;
        bool done = false;
        double s = 0, c = 0;
        for (int i = 0; i < 12 && !done; ++i) {
            s = std::sin(E);
            c = std::cos(E);
            const double delta = (E - e * s - M) / (1 - e * c);
            E -= delta;
            if (std::fabs(delta) < 1e-8) {
                const double h = 0.5 * delta * delta;
                const double s1 = s - c * delta - s * h, c1 = c + s * delta - c * h;
                s = s1;
                c = c1;
                done = true;
            }
        }
        if (!done || !std::isfinite(E)) {
            E = solve_kepler(M, e);
            s = std::sin(E);
            c = std::cos(E);
        }
        ehint_[k] = E;
        mhint_[k] = M;
        shint_[k] = s;
        chint_[k] = c;
        return {E, s, c};
    }

    // f = d2(delta)/dt2 at t for the deviations in z (x, y, z blocks of n).
    // First every variant's place on its ellipse, then the pull of one body
    // on all variants at a time (a loop the compiler can vectorise).
    void evaluate(double t, const double* z, double* f, bool track) {
        Vec3 body[BODY_COUNT];
        cursor_.positions(epoch_ + t, body);
        const Vec3 origin = sun0_ + t * sunv_;
        const std::size_t n = n_;
        bx_.resize(n);
        by_.resize(n);
        bz_.resize(n);
        double* __restrict x = bx_.data();
        double* __restrict y = by_.data();
        double* __restrict w = bz_.data();
        double* __restrict fx = f;
        double* __restrict fy = f + n;
        double* __restrict fz = f + 2 * n;
        for (std::size_t k = 0; k < n; ++k) {
            if (!alive_[k]) {
                // Far from everything, and its pull thrown away below.
                x[k] = y[k] = w[k] = 1e6;
                fx[k] = fy[k] = fz[k] = 0;
                continue;
            }
            const double M = m0_[k] + mm_[k] * t;
            const Anomaly an = kepler(k, M);
            const double c = an.cos_E - e_[k], s = an.sin_E;
            const double rx = px_[k] * c + qx_[k] * s, ry = py_[k] * c + qy_[k] * s, rz = pz_[k] * c + qz_[k] * s;
            x[k] = origin.x + rx + z[k];
            y[k] = origin.y + ry + z[n + k];
            w[k] = origin.z + rz + z[2 * n + k];
            const double r2 = rx * rx + ry * ry + rz * rz;
            // The ellipse's own acceleration is taken out: -gm rho / r^3.
            const double g = gm_[k] / (r2 * std::sqrt(r2));
            fx[k] = g * rx;
            fy[k] = g * ry;
            fz[k] = g * rz;
            if (track) {
                const double edot = mm_[k] / (1 - e_[k] * (c + e_[k]));
                const double vx = (-px_[k] * s + qx_[k] * (c + e_[k])) * edot + sunv_.x;
                const double vy = (-py_[k] * s + qy_[k] * (c + e_[k])) * edot + sunv_.y;
                const double vz = (-pz_[k] * s + qz_[k] * (c + e_[k])) * edot + sunv_.z;
                // Speed relative to the barycentre: enough for a first step.
                earth_speed_[k] = std::max(std::sqrt(vx * vx + vy * vy + vz * vz), 1e-4);
            }
        }
        for (int i = 0; i < BODY_COUNT; ++i) {
            const Vec3& p = body[i];
            pull(n, BODY_GM[static_cast<std::size_t>(i)], p, x, y, w, fx, fy, fz);
            if (i == EARTH || i == MOON) {
                const double r = i == EARTH ? EARTH_RADIUS_AU : MOON_RADIUS_AU;
                nearest(n, p, 1 / (r * r), x, y, w, closest_.data());
                if (track && i == EARTH) {
                    for (std::size_t k = 0; k < n; ++k)
                        earth_distance_[k] = std::sqrt((p.x - x[k]) * (p.x - x[k]) + (p.y - y[k]) * (p.y - y[k]) +
                                                       (p.z - w[k]) * (p.z - w[k]));
                }
            }
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (!alive_[k]) fx[k] = fy[k] = fz[k] = 0;
        }
    }

    // One Bulirsch-Stoer step of length H from t_; returns the column whose
    // extrapolation converged (its values in rows_[column]) or -1, with the
    // scaled error estimate in `err` and the variant it came from in `worst`.
    int attempt(double H, const double* f0, double& err, std::size_t& worst) {
        worst = n_;
        const std::size_t n = n_, m = 6 * n, h3 = 3 * n;
        rows_.resize(MAX_COLUMNS);
        prev_.resize(MAX_COLUMNS);
        for (auto& r : rows_) r.resize(m);
        for (auto& r : prev_) r.resize(m);
        ym_.resize(m);
        y_.resize(m);
        yn_.resize(m);
        acc_.resize(h3);
        std::fill(closest_.begin(), closest_.end(), std::numeric_limits<double>::infinity());
        for (int col = 0; col < MAX_COLUMNS; ++col) {
            const int ns = substeps(col);
            const double h = H / ns;
            // The modified midpoint rule: y0 = z, y1 = z + h F(z), ...
            std::copy(z_.begin(), z_.end(), ym_.begin());
            for (std::size_t i = 0; i < h3; ++i) {
                y_[i] = z_[i] + h * z_[h3 + i];
                y_[h3 + i] = z_[h3 + i] + h * f0[i];
            }
            for (int s = 1; s < ns; ++s) {
                evaluate(t_ + s * h, y_.data(), acc_.data(), false);
                for (std::size_t i = 0; i < h3; ++i) {
                    yn_[i] = ym_[i] + 2 * h * y_[h3 + i];
                    yn_[h3 + i] = ym_[h3 + i] + 2 * h * acc_[i];
                }
                ym_.swap(y_);
                y_.swap(yn_);
            }
            evaluate(t_ + H, y_.data(), acc_.data(), false);
            std::vector<double>& first = rows_[0];
            for (std::size_t i = 0; i < h3; ++i) {
                first[i] = 0.5 * (y_[i] + ym_[i] + h * y_[h3 + i]);
                first[h3 + i] = 0.5 * (y_[h3 + i] + ym_[h3 + i] + h * acc_[i]);
            }
            // Polynomial extrapolation to h = 0 against the last column (prev_).
            for (int j = 1; j <= col; ++j) {
                const double ratio = static_cast<double>(ns) / substeps(col - j);
                const double q = 1.0 / (ratio * ratio - 1);
                const std::vector<double>& lower = rows_[static_cast<std::size_t>(j - 1)];
                const std::vector<double>& before = prev_[static_cast<std::size_t>(j - 1)];
                std::vector<double>& out = rows_[static_cast<std::size_t>(j)];
                for (std::size_t i = 0; i < m; ++i) out[i] = lower[i] + (lower[i] - before[i]) * q;
            }
            if (col >= 1) {
                err = 0;
                worst = n;
                const std::vector<double>& best = rows_[static_cast<std::size_t>(col)];
                const std::vector<double>& next = rows_[static_cast<std::size_t>(col - 1)];
                for (std::size_t k = 0; k < n; ++k) {
                    if (!alive_[k]) continue;
                    double e = 0;
                    for (std::size_t c = 0; c < 6; ++c) e = std::max(e, std::fabs(best[c * n + k] - next[c * n + k]));
                    const double scaled = e / (tolerance_ * scale_[k]);
                    if (scaled > err) worst = k;
                    err = std::max(err, scaled);
                }
                if (!(err <= 1e300)) err = std::numeric_limits<double>::infinity();
                if (err <= 1) return col;
            }
            rows_.swap(prev_);
        }
        return -1;
    }

    // Arrays kept from one swarm to the next on the same thread: fresh ones
    // for every few hundred variants cost page faults and zeroing.
    struct Workspace {
        std::vector<double> px, py, pz, qx, qy, qz, e, mm, m0, gm, ehint, mhint, shint, chint, scale, closest, earth_distance, earth_speed, z, ym, y, yn, acc, f0, bx, by, bz;
        std::vector<char> alive;
        std::vector<long> blame;
        std::vector<std::vector<double>> rows, prev;
    };
    static Workspace& workspace() {
        thread_local Workspace w;
        return w;
    }

    std::size_t n_;
    double epoch_;
    BodyTable::Cursor cursor_;
    Vec3 sun0_, sunv_;
    Workspace& ws_ = workspace();
    std::vector<double>& px_ = ws_.px;
    std::vector<double>& py_ = ws_.py;
    std::vector<double>& pz_ = ws_.pz;
    std::vector<double>& qx_ = ws_.qx;
    std::vector<double>& qy_ = ws_.qy;
    std::vector<double>& qz_ = ws_.qz;
    std::vector<double>& e_ = ws_.e;
    std::vector<double>& mm_ = ws_.mm;
    std::vector<double>& m0_ = ws_.m0;
    std::vector<double>& gm_ = ws_.gm;
    std::vector<double>& ehint_ = ws_.ehint;
    std::vector<double>& mhint_ = ws_.mhint;
    std::vector<double>& shint_ = ws_.shint;
    std::vector<double>& chint_ = ws_.chint;
    std::vector<double>& scale_ = ws_.scale;
    std::vector<double>& closest_ = ws_.closest;
    std::vector<double>& earth_distance_ = ws_.earth_distance;
    std::vector<double>& earth_speed_ = ws_.earth_speed;
    std::vector<double>& z_ = ws_.z;
    std::vector<double>& ym_ = ws_.ym;
    std::vector<double>& y_ = ws_.y;
    std::vector<double>& yn_ = ws_.yn;
    std::vector<double>& acc_ = ws_.acc;
    std::vector<double>& f0_ = ws_.f0;
    std::vector<double>& bx_ = ws_.bx;
    std::vector<double>& by_ = ws_.by;
    std::vector<double>& bz_ = ws_.bz;
    std::vector<char>& alive_ = ws_.alive;
    // Per variant: the attempts whose largest error was its.
    std::vector<long>& blame_ = ws_.blame;
    // z_: delta x, y, z, then its velocity x, y, z; blocks of n
    std::vector<std::vector<double>>& rows_ = ws_.rows;
    std::vector<std::vector<double>>& prev_ = ws_.prev;
    double t_ = 0, step_ = 0;
    double tolerance_ = STEP_TOLERANCE;
    double f0_at_ = NaN;  // the time f0_ holds the pull for, if any
    long steps_ = 0, budget_;
    std::vector<std::size_t> leaving_;
};

}  // namespace

const std::array<double, BODY_COUNT> BODY_GM = {
    gm(132712440041.279419), gm(22031.868551), gm(324858.592),   gm(398600.435507), gm(4902.800118),
    gm(42828.375816),        gm(126712764.1),  gm(37940584.8418), gm(5794556.4),     gm(6836527.10058)};

double tt_to_tdb(double tt_jd) { return tt_jd + eraDtdb(J2000, tt_jd - J2000, 0.0, 0.0, 0.0, 0.0) / ERFA_DAYSEC; }

BodyStates body_states(double tdb_jd) {
    const double d2 = tdb_jd - J2000;
    double pvh[2][3], pvb[2][3];
    eraEpv00(J2000, d2, pvh, pvb);
    BodyStates b;
    const Vec3 earth_p{pvb[0][0], pvb[0][1], pvb[0][2]}, earth_v{pvb[1][0], pvb[1][1], pvb[1][2]};
    const Vec3 sun_p = earth_p - Vec3{pvh[0][0], pvh[0][1], pvh[0][2]};
    const Vec3 sun_v = earth_v - Vec3{pvh[1][0], pvh[1][1], pvh[1][2]};
    b.p[SUN] = sun_p, b.v[SUN] = sun_v;
    b.p[EARTH] = earth_p, b.v[EARTH] = earth_v;
    double moon[2][3];
    eraMoon98(J2000, d2, moon);
    b.p[MOON] = earth_p + Vec3{moon[0][0], moon[0][1], moon[0][2]};
    b.v[MOON] = earth_v + Vec3{moon[1][0], moon[1][1], moon[1][2]};
    double rb[3][3], rp[3][3], rbp[3][3];
    eraBp00(J2000, d2, rb, rp, rbp);
    const std::pair<Body, int> planets[] = {{MERCURY, 1}, {VENUS, 2}, {MARS, 4},   {JUPITER, 5},
                                            {SATURN, 6},  {URANUS, 7}, {NEPTUNE, 8}};
    for (const auto& [body, number] : planets) {
        double pv[2][3], icrs[2][3];
        eraPlan94(J2000, d2, number, pv);
        // Mean J2000 to ICRS axes: the transpose of the frame bias.
        eraTrxp(rb, pv[0], icrs[0]);
        eraTrxp(rb, pv[1], icrs[1]);
        b.p[body] = sun_p + Vec3{icrs[0][0], icrs[0][1], icrs[0][2]};
        b.v[body] = sun_v + Vec3{icrs[1][0], icrs[1][1], icrs[1][2]};
    }
    return b;
}

struct NBodyModel::Impl {
    ObserverInstant at0, at1;
    std::optional<ObserverInstant> later;
    BodyTable table;
};

NBodyModel::NBodyModel(const ObserverInstant& at0, const ObserverInstant& at1,
                       const std::optional<ObserverInstant>& later)
    : impl_(std::make_unique<Impl>()) {
    impl_->at0 = at0;
    impl_->at1 = at1;
    impl_->later = later;
}
NBodyModel::~NBodyModel() = default;

namespace {
// The place seen at `at` from a state at TDB `t` near the instant's.
Vec3 seen_from(const Vec3& x, const Vec3& v, const Vec3& a, double t, const ObserverInstant& at) {
    const Vec3 o = at.observer_barycentric;
    const double lead = at.tdb_jd - t;
    double tau = 0;
    Vec3 d;
    for (int pass = 0; pass < 4; ++pass) {
        const double h = lead - tau;
        d = x + h * v + (0.5 * h * h) * a - o;
        tau = norm(d) / C_AU_PER_DAY;
    }
    return d;
}

// Whether the second-order step over h days from a state is good to
// STEP_TOLERANCE of the distance from the observer: the neglected term is
// jerk h^3 / 6, and the jerk is at most about 3 |a| v / r for the nearest
// body at r (the Earth's distance or the Sun's, whichever is smaller).
bool taylor_is_enough(const Vec3& x, const Vec3& v, const Vec3& a, double h, const ObserverInstant& at,
                      const Vec3& sun) {
    const double distance = norm(x - at.observer_barycentric);
    const double speed = norm(v) + 0.02;  // against the Earth's, which is below 0.0175 AU/day
    const double r = std::min(distance, norm(x - sun));
    const double jerk = 3 * norm(a) * speed / r;
    return jerk * std::fabs(h * h * h) / 6 <= STEP_TOLERANCE * std::max(distance, SMALLEST_SCALE);
}
}  // namespace

namespace {
// Moves variants of one epoch with `leg`: all together in shared steps, but
// those that set the steps far beyond their mates' needs (Swarm::leaving)
// leave, the others start again, and each one that left is integrated
// alone. So a variant's result never depends on a mate that needs far more
// steps: the mates end as they would without it.
//   leg(swarm, members) advances the swarm and files the results of its
//   variant k as those of orbits[members[k]]; false when the swarm gave up.
template <class Leg>
void in_steps(const BodyTable& table, const PreparedOrbit* orbits, std::size_t count, double epoch, Leg leg) {
    std::vector<std::size_t> members(count), alone;
    std::iota(members.begin(), members.end(), std::size_t{0});
    std::vector<PreparedOrbit> gathered;
    const PreparedOrbit* at = orbits;
    while (!members.empty()) {
        std::vector<std::size_t> leaving;
        {
            // One swarm at a time on a thread: they share the workspace.
            Swarm swarm(table, at, members.size(), epoch);
            if (leg(swarm, members)) break;
            leaving = swarm.leaving();
        }
        std::vector<std::size_t> staying;
        for (std::size_t j = 0, l = 0; j < members.size(); ++j) {
            if (l < leaving.size() && leaving[l] == j) {
                alone.push_back(members[j]);
                ++l;
            } else {
                staying.push_back(members[j]);
            }
        }
        members = std::move(staying);
        gathered.clear();
        for (const std::size_t m : members) gathered.push_back(orbits[m]);
        at = gathered.data();
    }
    std::sort(alone.begin(), alone.end());
    for (const std::size_t m : alone) {
        Swarm swarm(table, orbits + m, 1, epoch);
        leg(swarm, std::vector<std::size_t>{m});
    }
}
}  // namespace

void NBodyModel::places(const PreparedOrbit* orbits, std::size_t count, Vec3* place0, Vec3* place1,
                        Vec3* place_later) const {
    if (count == 0) return;
    const double epoch = tt_to_tdb(orbits[0].epoch_jd);
    const ObserverInstant* later = place_later && impl_->later ? &*impl_->later : nullptr;
    if (later) std::fill(place_later, place_later + count, Vec3{NaN, NaN, NaN});
    // The day after, from where the instants left the swarm.
    const auto on_to_later = [&](Swarm& swarm, const std::vector<std::size_t>& members) {
        if (!later) return true;
        // Tomorrow's places only measure a spread of arcminutes: a thousand
        // times the error per step still keeps them well within an arcsecond,
        // in a fraction of the steps.
        swarm.set_tolerance(LATER_TOLERANCE);
        if (!swarm.advance_to(later->tdb_jd - epoch)) return false;
        const auto states = swarm.states();
        for (std::size_t k = 0; k < members.size(); ++k)
            place_later[members[k]] = seen_from(states[k].x, states[k].v, states[k].a, later->tdb_jd, *later);
        return true;
    };
    // The nearer instant first, then on to the other; over a short cadence a
    // Taylor step from the first is as good as integrating there.
    const bool first_is_0 = std::fabs(impl_->at0.tdb_jd - epoch) <= std::fabs(impl_->at1.tdb_jd - epoch);
    const ObserverInstant& first = first_is_0 ? impl_->at0 : impl_->at1;
    const ObserverInstant& second = first_is_0 ? impl_->at1 : impl_->at0;
    Vec3* first_out = first_is_0 ? place0 : place1;
    Vec3* second_out = first_is_0 ? place1 : place0;
    in_steps(impl_->table, orbits, count, epoch, [&](Swarm& swarm, const std::vector<std::size_t>& members) {
        const std::size_t n = members.size();
        if (!swarm.advance_to(first.tdb_jd - epoch)) return false;
        auto states = swarm.states();
        bool short_hop = true;
        for (std::size_t k = 0; k < n; ++k) {
            const auto& s = states[k];
            first_out[members[k]] = seen_from(s.x, s.v, s.a, first.tdb_jd, first);
            if (short_hop && std::isfinite(s.x.x) &&
                !taylor_is_enough(s.x, s.v, s.a, second.tdb_jd - first.tdb_jd, second, swarm.sun_at(first.tdb_jd)))
                short_hop = false;
        }
        if (short_hop) {
            for (std::size_t k = 0; k < n; ++k)
                second_out[members[k]] = seen_from(states[k].x, states[k].v, states[k].a, first.tdb_jd, second);
            return on_to_later(swarm, members);
        }
        if (!swarm.advance_to(second.tdb_jd - epoch)) return false;
        states = swarm.states();
        for (std::size_t k = 0; k < n; ++k)
            second_out[members[k]] = seen_from(states[k].x, states[k].v, states[k].a, second.tdb_jd, second);
        return on_to_later(swarm, members);
    });
    // A variant lost between the two instants counts as lost at both.
    for (std::size_t k = 0; k < count; ++k) {
        const Vec3& a = place0[k];
        const Vec3& b = place1[k];
        if (std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z)) continue;
        place0[k] = place1[k] = {NaN, NaN, NaN};
        if (later) place_later[k] = {NaN, NaN, NaN};
    }
}

std::vector<State> NBodyModel::states_at(const PreparedOrbit& orbit, const std::vector<double>& tdb_times) const {
    return std::move(states_at(&orbit, 1, tdb_times).front());
}

std::vector<std::vector<State>> NBodyModel::states_at(const PreparedOrbit* orbits, std::size_t count,
                                                      const std::vector<double>& tdb_times) const {
    std::vector<std::vector<State>> out(count);
    if (tdb_times.empty() || count == 0) return out;
    const double epoch = tt_to_tdb(orbits[0].epoch_jd);
    in_steps(impl_->table, orbits, count, epoch, [&](Swarm& swarm, const std::vector<std::size_t>& members) {
        for (const std::size_t m : members) {
            out[m].clear();
            out[m].reserve(tdb_times.size());
        }
        for (double t : tdb_times) {
            if (!swarm.advance_to(t - epoch)) return false;
            const auto s = swarm.states();
            for (std::size_t k = 0; k < members.size(); ++k) out[members[k]].push_back({s[k].x, s[k].v});
        }
        return true;
    });
    return out;
}

std::vector<State> propagate_nbody(const PreparedOrbit& orbit, const std::vector<double>& tdb_times) {
    std::vector<State> out;
    if (tdb_times.empty()) return out;
    BodyTable table;
    const double epoch = tt_to_tdb(orbit.epoch_jd);
    Swarm swarm(table, &orbit, 1, epoch);
    for (double t : tdb_times) {
        swarm.advance_to(t - epoch);
        const auto s = swarm.states();
        out.push_back({s[0].x, s[0].v});
    }
    return out;
}

}  // namespace larkspan::orbit_envelope
