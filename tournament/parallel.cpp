#include "tournament/parallel.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fraymind {

std::int64_t RunInParallel(std::int64_t count, int threads,
                           const std::function<void(std::int64_t)>& job,
                           const std::function<void(std::int64_t done)>& progress,
                           const std::atomic<bool>* stop) {
    assert(threads >= 1);
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;

    const auto work = [&](bool caller) {
        for (;;) {
            if (failed.load() || (stop != nullptr && stop->load())) return;
            const std::int64_t index = next.fetch_add(1);
            if (index >= count) return;
            try {
                job(index);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
                failed = true;
                return;
            }
            const std::int64_t finished = done.fetch_add(1) + 1;
            if (caller && progress) progress(finished);
        }
    };

    std::vector<std::thread> helpers;
    const std::int64_t wanted = std::min<std::int64_t>(threads, count) - 1;
    for (std::int64_t i = 0; i < wanted; ++i) {
        // A system out of threads leaves fewer hands for the same jobs.
        try {
            helpers.emplace_back(work, false);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(true);
    for (std::thread& helper : helpers)
        helper.join();
    // The last jobs may have finished on the other threads.
    if (progress && !failure) progress(done.load());
    if (failure) std::rethrow_exception(failure);
    return done.load();
}

} // namespace fraymind
