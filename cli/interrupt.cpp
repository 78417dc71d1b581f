#include "cli/interrupt.h"

#include <csignal>

namespace fraymind {

namespace {
// A signal handler may touch only lock-free atomics (and volatile sig_atomic_t).
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> Requested{false};
std::atomic<int> Signal{0};

extern "C" void OnInterrupt(int signal) {
    if (Requested.load()) {
        // The second one: the default action, which ends the program now.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    Signal.store(signal);
    Requested.store(true);
}
} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Blocking calls (a write to a pipe, say) carry on after the first signal; the run loop
    // notices the flag at its next step.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& InterruptRequested() {
    return Requested;
}

int InterruptSignal() {
    return Signal.load();
}

} // namespace fraymind
