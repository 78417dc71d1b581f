// The desktop program's hold on a run: it owns the run and the timer that drives it, turns
// the run's events into Qt signals, and carries out the commands of the menus. Every window
// subscribes to its signals and reads the run; none changes it.
#pragma once

#include "run/result.h"
#include "run/run.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class QTimer;

namespace fraymind {

class RunController final : public QObject {
    Q_OBJECT
  public:
    /// A run of settings seeded with seed, not started; the timer is off until it starts.
    RunController(const RunSettings& settings, std::uint32_t seed, QObject* parent = nullptr);
    ~RunController() override;

    const Run& GetRun() const { return *Current; }
    /// The slider's top position: as fast as the machine goes.
    static constexpr int TopSpeed = 20;
    /// A steady clock in nanoseconds, read only by the timer's pacing (TimerTick).
    using PacingClock = std::function<std::int64_t()>;

    /// The timer that calls TimerTick once the run has started.
    QTimer& Timer() { return *FrameTimer; }
    /// The speed slider's position, 0..20: each tick runs speed * speed steps (one at 0).
    int Speed() const { return SpeedSetting; }
    /// Id of the bot the user has selected, -1 for none. A survivor stays selected into the
    /// next generation; a bot that leaves the run takes the selection with it.
    int SelectedBot() const { return Selected; }

    /// "start": a new population, and the timer on.
    void Start();
    /// "reset bots": every bot placed afresh with full health and score 0.
    void ResetBots();
    /// "LoadFromFile": a new run under the file's settings (the arena aside, which follows
    /// the view) with the file's population and history, running as after "start". On any
    /// fault the run goes on untouched and the refusal names the file.
    Result<void> LoadPopulation(const std::filesystem::path& path);
    /// Applying the settings dialog: a new run under settings (the arena aside, which follows
    /// the view), with a new population, running as after "start". settings must pass
    /// CheckSettings.
    void ApplySettings(const RunSettings& settings);
    /// "SaveToFile": the population as it stands, written atomically to path.
    Result<void> SavePopulation(const std::filesystem::path& path) const;

  public slots:
    void SetSpeed(int speed);
    /// Selects the bot with id, -1 for none, and tells SelectedBotChanged if that changes.
    void SelectBot(int id);
    /// The arena follows the view's size; a resize in the middle of a generation only moves
    /// the walls.
    void SetArenaSize(int width, int height);
    /// One frame at the current speed, every event passed on as it happens.
    void Tick();
    /// The timer's tick. At speed 1 and below it is Tick. Above, the windows are told of the
    /// frames at most once per ShowInterval, all at once at the end of a tick (what happened
    /// since, each signal once: GenerationFinished, GenerationStarted, RankingChanged,
    /// FrameDone), so that the arena is handed to the screen no faster than it shows it; and
    /// at TopSpeed a tick runs whole frames one after the other until the next picture is
    /// due. The frames are the run's own (AdvanceFrame), so the run is the runner's.
    void TimerTick();
    /// The least time between two pictures above speed 1: by default the period of the
    /// primary screen's refresh (60 Hz where the screen does not say).
    void SetShowInterval(std::int64_t nanoseconds);
    /// Replaces the clock that TimerTick reads (a test's own clock).
    void SetPacingClock(PacingClock clock);

  signals:
    /// The run has a population now (after "start", a load or new settings); after a load or
    /// new settings it is another run, with a history of its own.
    void RunStarted();
    /// A generation has begun: the bots are placed and ranked.
    void GenerationStarted();
    /// A generation has ended; its record is the last of the run's history.
    void GenerationFinished();
    /// The bots may have been re-ranked.
    void RankingChanged();
    /// A frame's steps have run: time to draw the arena. Under the timer above speed 1, at
    /// most once per ShowInterval, for the last of the frames run since.
    void FrameDone();
    /// The user has selected another bot (its id) or none (-1).
    void SelectedBotChanged(int id);
    /// The selected bot (id) has left the run: discarded at a generation change, or replaced
    /// with the whole population by "start" or a load (populationReplaced). Nothing is
    /// selected now. Comes before the GenerationStarted of the generation without it.
    void SelectedBotGone(int id, bool populationReplaced);

  private:
    /// Passes the run's events on as the controller's signals.
    class Relay;

    /// Makes a run of settings, with the arena of the view, the current one.
    void ReplaceRun(RunSettings settings);

    /// Every run of the controller draws from this seed, so that one settings repeat.
    std::uint32_t Seed;
    std::unique_ptr<Run> Current;
    std::unique_ptr<Relay> Events;
    /// Lets the selection go when its bot is no longer in the run: after a generation change
    /// that discarded it, or after the population was replaced.
    void FollowSelection(bool populationReplaced);

    /// Tells the windows of the events held back since the last picture, and resets them.
    void ShowHeldEvents();

    QTimer* FrameTimer;
    QElapsedTimer Elapsed;
    PacingClock Clock;
    std::int64_t ShowInterval = 0;
    /// When the windows were last told, by Clock; none yet at the start.
    std::int64_t LastShown = INT64_MIN / 2;
    /// While true, the run's events are held back until the picture is due.
    bool HoldingEvents = false;
    /// The events held back since the windows were last told.
    struct HeldEvents {
        bool GenerationFinished = false;
        bool GenerationStarted = false;
        bool RankingChanged = false;
        bool FrameDone = false;
    } Held;
    int SpeedSetting = 0;
    int Selected = -1;
    /// Between a generation's end and the start of the next: the survivors carry over.
    bool ChangingGeneration = false;
};

} // namespace fraymind
