// Independent jobs spread over threads. Each job writes its own result, so what the jobs
// compute never depends on how many threads share them or in which order they run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace fraymind {

/// Runs job(0) to job(count - 1), each once, on threads threads in all: the calling thread and
/// threads - 1 more. Before each job the threads look at stop, and once it is true they take
/// no more. progress, when set, is called on the calling thread only, after each job it has
/// run, with the number of jobs finished so far by all threads. Returns the number of jobs
/// that ran, count unless stopped. An exception thrown by a job is passed on to the caller
/// once every thread has finished its job in hand.
std::int64_t RunInParallel(std::int64_t count, int threads,
                           const std::function<void(std::int64_t)>& job,
                           const std::function<void(std::int64_t done)>& progress = {},
                           const std::atomic<bool>* stop = nullptr);

} // namespace fraymind
