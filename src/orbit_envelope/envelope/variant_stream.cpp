#include "orbit_envelope/envelope/variant_stream.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

// Large enough that a block's fixed costs vanish, small enough that the
// first one is read long before the file is in.
constexpr std::size_t BLOCK_BYTES = std::size_t{2} << 20;

// More than any report takes: a wrong guess from a short first block must
// not ask for absurd room.
constexpr double MAX_RESERVED_SAMPLES = 4e6;

// Thrown into the download when the reading side has given up.
struct Stopped {};

// Calls `flush` on its own thread when no piece has arrived for a while,
// until stopped (at the latest when it is destroyed).
class IdleFlush {
public:
    explicit IdleFlush(std::function<void()> flush) : flush_(std::move(flush)), thread_([this] { run(); }) {}
    ~IdleFlush() { stop(); }
    void arrived() {
        std::lock_guard lock(mutex_);
        ++pieces_;
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = pieces_;
        while (!wake_.wait_for(lock, IDLE, [&] { return done_; })) {
            if (pieces_ != seen) {
                seen = pieces_;
                continue;
            }
            lock.unlock();
            try {
                flush_();
            } catch (...) {
                return;  // the stream has stopped; the download sees it too
            }
            lock.lock();
        }
    }
    static constexpr std::chrono::milliseconds IDLE{500};
    std::function<void()> flush_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t pieces_ = 0;
    bool done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

struct ReadBlock {
    MotionCollector part;
    LineTally tally;
    std::size_t bytes = 0;  // as it came
};

// Shared between the download, the readers and the calling thread; every
// member below the mutex is guarded by it.
class Stream {
public:
    Stream(const MotionCollector& motions, unsigned readers)
        : motions_(motions), like_(motions.part()), ahead_(2 * readers + 2) {}

    // The download's side: a block cut from the body.
    void put(std::string&& block) {
        std::unique_lock lock(mutex_);
        // Bounded: a slow reader holds the download back instead of memory growing.
        changed_.wait(lock, [&] { return stop_ || made_ - joined_ < ahead_; });
        if (stop_) throw Stopped{};
        todo_.emplace_back(made_++, std::move(block));
        changed_.notify_all();
    }
    std::string spare() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return std::string();
        std::string s = std::move(spare_.back());
        spare_.pop_back();
        s.clear();
        return s;
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stop_;
    }
    void announced(std::uint64_t length) {
        std::lock_guard lock(mutex_);
        announced_ = length;
    }
    std::optional<std::uint64_t> announced_length() {
        std::lock_guard lock(mutex_);
        return announced_;
    }
    void download_ended(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        download_done_ = true;
        download_error_ = std::move(error);
        changed_.notify_all();
    }

    // A reader's side, until the calling thread is done: runs to move
    // first (they hold memory), then blocks to read.
    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !runs_.empty() || !todo_.empty(); });
            if (stop_) return;
            try {
                if (!runs_.empty()) {
                    MotionCollector::Run run = std::move(runs_.front());
                    runs_.pop_front();
                    lock.unlock();
                    motions_.move(run);
                    lock.lock();
                    moved_.push_back(std::move(run));
                } else {
                    auto [number, bytes] = std::move(todo_.front());
                    todo_.pop_front();
                    lock.unlock();
                    ReadBlock done{like_.part(), {}, bytes.size()};
                    done.part.reserve(sample_capacity_hint(bytes));
                    done.tally = for_each_sample_in_block(bytes, number == 0,
                                                          [&](SampleOrbit&& s) { done.part.add(s); });
                    lock.lock();
                    done_.emplace(number, std::move(done));
                    spare_.push_back(std::move(bytes));
                }
            } catch (...) {
                if (!lock.owns_lock()) lock.lock();
                if (!read_error_) read_error_ = std::current_exception();
                stop_ = true;
            }
            changed_.notify_all();
        }
    }

    // The calling thread's side: the next block in file order, none at the
    // end; rethrows what went wrong elsewhere.
    std::optional<ReadBlock> next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return read_error_ || download_error_ || done_.count(joined_) > 0 ||
                   (download_done_ && joined_ == made_);
        });
        rethrow();
        const auto it = done_.find(joined_);
        if (it == done_.end()) return std::nullopt;
        ReadBlock block = std::move(it->second);
        done_.erase(it);
        return block;
    }
    // Runs to move, and the moved ones to put back; with `all`, waits for
    // every run handed out.
    void hand_out(std::vector<MotionCollector::Run>&& runs) {
        std::lock_guard lock(mutex_);
        for (auto& r : runs) runs_.push_back(std::move(r));
        out_ += runs.size();
        changed_.notify_all();
    }
    std::vector<MotionCollector::Run> moved(bool all) {
        std::unique_lock lock(mutex_);
        if (all) changed_.wait(lock, [&] { return read_error_ || moved_.size() == out_; });
        rethrow();
        out_ -= moved_.size();
        std::vector<MotionCollector::Run> done(std::make_move_iterator(moved_.begin()),
                                               std::make_move_iterator(moved_.end()));
        moved_.clear();
        return done;
    }
    void joined() {
        std::lock_guard lock(mutex_);
        ++joined_;
        changed_.notify_all();
    }
    void stop() {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }

private:
    void rethrow() {
        if (read_error_) std::rethrow_exception(read_error_);
        if (download_error_) std::rethrow_exception(download_error_);
    }

    const MotionCollector& motions_;
    const MotionCollector like_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::size_t, std::string>> todo_;
    std::map<std::size_t, ReadBlock> done_;
    std::vector<std::string> spare_;
    std::deque<MotionCollector::Run> runs_;
    std::vector<MotionCollector::Run> moved_;
    std::size_t out_ = 0;  // runs handed out and not yet taken back
    std::optional<std::uint64_t> announced_;
    std::size_t made_ = 0, joined_ = 0;
    bool download_done_ = false, stop_ = false;
    std::exception_ptr download_error_, read_error_;
};

}  // namespace

LineTally collect_variants(const std::string& url, const FetchOptions& options, MotionCollector& motions,
                           const std::function<void(std::size_t, std::size_t)>& after_each) {
    const unsigned readers = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    Stream stream(motions, readers);
    std::vector<std::thread> threads;
    // Every thread is joined on every way out, the failing ones included.
    struct Joiner {
        Stream& stream;
        std::vector<std::thread>& threads;
        ~Joiner() {
            stream.stop();
            for (auto& t : threads)
                if (t.joinable()) t.join();
        }
    } joiner{stream, threads};

    threads.emplace_back([&] {
        std::exception_ptr error;
        LineBlocks blocks(BLOCK_BYTES, [&] { return stream.spare(); });
        const auto put = [&](std::string&& block) { stream.put(std::move(block)); };
        // While the server is silent, the whole lines already here are read:
        // a limit they reach ends the run without waiting for more.
        std::mutex cutting;  // the blocks are cut by one thread at a time
        std::optional<IdleFlush> idle;
        try {
            idle.emplace([&] {
                std::lock_guard lock(cutting);
                blocks.flush(put);
            });
            platform::HttpRequest request;
            request.url = url;
            request.user_agent = options.user_agent;
            request.timeout_seconds = options.timeout_seconds;
            request.ca_bundle = options.ca_bundle;
            request.limits = options.limits;
            // A limit met or a run given up ends the transfer at once, even
            // while the server says nothing.
            request.cancelled = [&] { return stream.stopped(); };
            platform::http_get(request,
                               [&](std::string_view piece) {
                                   if (stream.stopped()) throw Stopped{};
                                   idle->arrived();
                                   std::lock_guard lock(cutting);
                                   blocks.add(piece, put);
                               },
                               [&](std::uint64_t length) { stream.announced(length); });
            idle.reset();
            blocks.finish(put);
        } catch (const Stopped&) {
        } catch (const platform::HttpError& e) {
            error = std::make_exception_ptr(
                Error(std::string("Download der Variantenbahnen fehlgeschlagen: ") + e.what()));
        } catch (...) {
            error = std::current_exception();
        }
        idle.reset();
        stream.download_ended(error);
    });
    for (unsigned r = 0; r < readers; ++r) threads.emplace_back([&] { stream.work(); });

    LineTally tally;
    bool first = true;
    while (auto block = stream.next()) {
        const bool sizing = first;
        first = false;
        tally.lines += block->tally.lines;
        tally.parabolic += block->tally.parabolic;
        const std::size_t block_samples = block->part.size();
        motions.absorb(std::move(block->part), after_each);
        if (sizing) {
            // Room for the whole file at the first block's density, so that
            // the tables never move while they grow.
            const auto length = stream.announced_length();
            if (length && block->bytes > 0 && *length >= block->bytes) {
                const double per_byte = static_cast<double>(block_samples) / static_cast<double>(block->bytes);
                motions.reserve(static_cast<std::size_t>(
                    std::min(static_cast<double>(*length) * per_byte * 1.05 + 1024.0, MAX_RESERVED_SAMPLES)));
            }
        }
        stream.joined();
        for (auto& run : stream.moved(false)) motions.put_moved(std::move(run));
        stream.hand_out(motions.take_runs());
    }
    for (auto& run : stream.moved(true)) motions.put_moved(std::move(run));
    return tally;
}

}  // namespace larkspan::orbit_envelope
