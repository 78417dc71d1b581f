// Tournaments played away from the window's thread: the progress view asks for one every few
// generations, and the run goes on undisturbed while a thread of lowered priority plays it.
#pragma once

#include "run/settings.h"
#include "tournament/tournament.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace fraymind {

class TournamentWorker final : public QObject {
    Q_OBJECT
  public:
    explicit TournamentWorker(QObject* parent = nullptr);
    /// Stops the tournament under way and waits for its thread.
    ~TournamentWorker() override;

    /// Plays the tournament of champions under rules on a thread of its own, reusing the
    /// matches of the last result. While one is under way, the latest request waits for it
    /// to end, and requests before that one are dropped.
    void Request(const RunSettings& rules, std::vector<Champion> champions);
    /// Drops the tournament under way (waiting for its thread), the request waiting and the
    /// last result: the run they came from is gone.
    void Clear();

    /// The last tournament played whole; nullptr before the first.
    const TournamentResult* Latest() const { return Last.get(); }
    /// Whether a tournament is being played now.
    bool Busy() const { return Thread.joinable(); }

    /// What every tournament plays.
    TournamentSettings Settings;

  signals:
    /// A tournament has been played whole: Latest() is its result.
    void Finished();

  private:
    struct Job {
        RunSettings Rules;
        std::vector<Champion> Champions;
    };
    void Begin(Job job);
    /// On the window's thread, once the thread of ticket has played result.
    void Done(int ticket, std::shared_ptr<TournamentResult> result);
    void StopThread();

    std::thread Thread;
    std::atomic<bool> Stop{false};
    /// The number of the last thread begun: a result tells which thread played it.
    int Tickets = 0;
    std::optional<Job> Waiting;
    std::shared_ptr<const TournamentResult> Last;
};

} // namespace fraymind
