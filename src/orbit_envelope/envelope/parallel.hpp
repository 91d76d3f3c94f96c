#pragma once
// Independent pieces of work spread over the cores: the envelope's tables,
// pictures and plan are computed object by object, and an object's result
// never depends on another's.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace larkspan::orbit_envelope {

// Calls work(i) once for every i in [0, count), on up to one thread per core
// (at most 8), and returns when all are done. Each thread gets its own
// worker from make_worker(), so scratch room is reused within a thread.
// Throws what work threw for the lowest index that failed: the same error
// as a loop in order would give.
template <class MakeWorker>
void for_each_index(std::size_t count, MakeWorker make_worker) {
    std::atomic<std::size_t> next{0};
    std::mutex failed_mutex;
    std::size_t failed_at = count;
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            auto work = make_worker();
            for (std::size_t i = next++; i < count; i = next++) {
                try {
                    work(i);
                } catch (...) {
                    std::lock_guard lock(failed_mutex);
                    if (i < failed_at) {
                        failed_at = i;
                        failure = std::current_exception();
                    }
                }
            }
        } catch (...) {
            std::lock_guard lock(failed_mutex);
            if (!failure) failure = std::current_exception();
        }
    };
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    std::vector<std::thread> helpers;
    // Fewer helpers when the system gives no more threads (or no memory for
    // them): the work is the same, and a helper already running must be
    // joined, never left to end the program.
    try {
        helpers.reserve(cores);
        for (unsigned c = 1; c < cores && c < count; ++c) helpers.emplace_back(run);
    } catch (...) {
    }
    run();
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace larkspan::orbit_envelope
