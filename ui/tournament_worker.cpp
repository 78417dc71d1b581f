#include "ui/tournament_worker.h"

#include <QMetaObject>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fraymind {

namespace {
/// Lowers the priority of the calling thread alone, so that the run on the window's thread
/// keeps its pace while the tournament uses what is left.
void LowerThisThreadsPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    // Failing leaves the thread as it was: slower for the run, but correct.
    (void)::setpriority(PRIO_PROCESS, thread, 10);
}
} // namespace

TournamentWorker::TournamentWorker(QObject* parent) : QObject(parent) {}

TournamentWorker::~TournamentWorker() {
    StopThread();
}

void TournamentWorker::Request(const RunSettings& rules, std::vector<Champion> champions) {
    Job job{rules, std::move(champions)};
    if (Busy()) {
        Waiting = std::move(job);
        return;
    }
    Begin(std::move(job));
}

void TournamentWorker::Clear() {
    StopThread();
    Waiting.reset();
    Last.reset();
}

void TournamentWorker::Begin(Job job) {
    Stop = false;
    const int ticket = ++Tickets;
    // The thread reads the last result while it plays and owns a share of it, so that it
    // stays whatever the window does meanwhile.
    Thread = std::thread([this, ticket, job = std::move(job), earlier = Last, settings = Settings] {
        LowerThisThreadsPriority();
        TournamentOptions options;
        options.Threads = 1;
        options.Stop = &Stop;
        options.Reuse = earlier.get();
        auto result = std::make_shared<TournamentResult>(
            PlayTournament(job.Rules, job.Champions, settings, options));
        if (!result->Complete) return;
        // Queued to the window's thread; dropped there if the worker is gone by then.
        QMetaObject::invokeMethod(
            this, [this, ticket, result] { Done(ticket, result); }, Qt::QueuedConnection);
    });
}

void TournamentWorker::Done(int ticket, std::shared_ptr<TournamentResult> result) {
    // A result that arrives after its thread was stopped and joined (the run was cleared
    // away) counts no more, even when another thread plays by now.
    if (ticket != Tickets || !Thread.joinable()) return;
    Thread.join();
    Last = std::move(result);
    if (Waiting) {
        Job next = std::move(*Waiting);
        Waiting.reset();
        Begin(std::move(next));
    }
    emit Finished();
}

void TournamentWorker::StopThread() {
    if (!Thread.joinable()) return;
    Stop = true;
    Thread.join();
}

} // namespace fraymind
