// A run of the evolution: a world, the generations it goes through, and the frames of steps
// that advance it. Whoever shows or records a run listens to its events; the run itself
// never waits, draws or looks at a clock.
#pragma once

#include "run/population.h"
#include "run/settings.h"
#include "sim/world.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace fraymind {

class Run;

/// What happened in a run. Each event comes when the run's state is consistent: a listener
/// may read anything of the run, but changes nothing in it.
class RunListener {
  public:
    virtual ~RunListener() = default;
    /// A generation has begun (after Start, Load and every generation change): the bots are
    /// placed and ranked, no step has run.
    virtual void GenerationStarted(const Run&) {}
    /// A generation has ended; record is the last of History(). The bots are still those of
    /// the finished generation.
    virtual void GenerationFinished(const Run&, const GenerationRecord&) {}
    /// The ranking may have changed: after a step with hits, and when a generation begins.
    virtual void RankingChanged(const Run&) {}
    /// One simulation step has run.
    virtual void StepDone(const Run&) {}
    /// All steps of a frame have run; a generation change that falls due comes after this.
    virtual void FrameDone(const Run&) {}
};

class Run {
  public:
    /// A run of settings with a Mersenne Twister seeded with seed, not started yet.
    Run(const RunSettings& settings, std::uint32_t seed);
    /// The same drawing from the given generator (tests script draws this way).
    Run(const RunSettings& settings, std::unique_ptr<Random> rng);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const RunSettings& Settings() const { return Rules; }
    World& GetWorld() { return Sim; }
    const World& GetWorld() const { return Sim; }
    /// Generation changes since the run began; the window shows it + 1.
    int Generation() const { return Generations; }
    /// One record per finished generation, oldest first (after a load, the file's records
    /// first).
    const std::vector<GenerationRecord>& History() const { return Records; }
    /// Whether there is a population (after Start or Load).
    bool Started() const { return !Sim.Bots.empty(); }

    /// Listeners are told of every event, in the order they were added; not owned.
    void AddListener(RunListener& listener);
    void RemoveListener(RunListener& listener);

    /// A new population of PopulationSize bots with ids from 0 and random networks, and its
    /// first generation; the history starts afresh.
    void Start();
    /// Replaces the population with a checked one: one bot per record, built in order with
    /// its id (with its usual random draws), then given the weights, survivor mark and cut;
    /// the counters and the history follow the population (a population without history
    /// starts an empty one: the records of the run that was replaced are not the loaded
    /// population's), and a fresh generation begins. The run keeps its own settings; the
    /// population's networks must have their shape.
    void Load(const Population& population);
    /// The bots, counters and history as they are now, with the run's settings.
    Population CapturePopulation() const;
    /// The arena's size from now on, in the settings too: the window's arena follows its
    /// view. Bots outside are pulled in on their next move.
    void SetArenaSize(int width, int height);
    /// Every bot gets a new place and heading, full health, score 0 and no survivor mark;
    /// the generation and its steps carry on.
    void ResetBots();

    /// Steps one frame runs at a speed slider position: speed * speed, one at 0.
    static int StepsPerFrame(int speed) { return speed > 0 ? speed * speed : 1; }
    /// One frame: StepsPerFrame(speed) steps, then the generation change once the generation
    /// has lasted GenerationSteps. With maxSteps >= 0 the frame stops after that many steps,
    /// and with stop it stops before any step that finds *stop true (set from another thread
    /// or a signal handler, say); a frame cut short neither ends (no FrameDone) nor changes
    /// generation. Returns the number of steps run.
    int AdvanceFrame(int speed, std::int64_t maxSteps = -1,
                     const std::atomic<bool>* stop = nullptr);

  private:
    void BeginGeneration();
    void ChangeGeneration();
    GenerationRecord RecordGeneration() const;
    template <typename Event> void Tell(Event event);

    RunSettings Rules;
    World Sim;
    int Generations = 0;
    std::vector<GenerationRecord> Records;
    std::vector<RunListener*> Listeners;
    std::uint64_t RankingsTold = 0;
};

} // namespace fraymind
