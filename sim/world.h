// The arena world: the bots, the bullets, the arena's size, the generation's counters and
// the random generator, advanced in simulation steps and frames.
#pragma once

#include "numerics/random.h"
#include "numerics/uVec.h"
#include "sim/uBot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TWorld;

/// One bullet in flight.
struct TBullet {
    TVec Pos;              ///< position in arena pixels
    TVec Dir;              ///< unit direction of flight, fixed at firing
    int OwnerId = 0;       ///< Id of the bot that fired it
    int Id = 0;            ///< unique among the bullets of a generation
    std::uint32_t Age = 0; ///< moves made so far
};

/// What a generation left behind, taken at its end before the population is replaced.
struct TGenerationRecord {
    int Generation = 0;       ///< 1-based, as the window shows it
    int Steps = 0;            ///< RoundTicks at the end (15,000 or a little more)
    double BestScore = 0;     ///< highest Score of any bot
    double MeanScore = 0;     ///< mean Score over all bots
    double Top6MeanScore = 0; ///< mean Score of the six survivors (the first six of Bots)
    int Hits = 0;             ///< bullets that hit a bot
    int Respawns = 0;         ///< bots that lost their last hit point
};

/// The world's one-way calls out to whatever shows it. Every call defaults to nothing, so a
/// world without a window runs unchanged; nothing in the simulation depends on them.
class IWorldObserver {
  public:
    virtual ~IWorldObserver() = default;
    /// A generation has started (StartRound, last).
    virtual void UpdateStatus(const TWorld&) {}
    /// Bots has just been re-sorted (RankBots, before TopIds is refreshed).
    virtual void LayoutScoreGrid(const TWorld&) {}
    /// A frame's steps are done; draw the arena.
    virtual void DrawArena(const TWorld&) {}
    /// The run timer is switched off or on (around a generation change, and at start).
    virtual void SetTimerEnabled(bool) {}
    /// One simulation step has run and RoundTicks has been advanced.
    virtual void StepDone(const TWorld&) {}
};

class TWorld {
  public:
    static constexpr int GenerationLength = 15000; ///< steps, tested at the end of a frame
    static constexpr int PopulationSize = 20;
    static constexpr int TopCount = 6;

    /// A world with a Mersenne Twister seeded with seed, and no window.
    explicit TWorld(std::uint32_t seed);
    /// A world drawing from the given generator (tests script draws this way).
    explicit TWorld(std::unique_ptr<TRandom> rng);
    ~TWorld();
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;

    std::array<int, TopCount> TopIds{}; ///< Ids of the first six of Bots at the last RankBots
    int NextBulletId = 0;               ///< Id of the next bullet; 0 at every StartRound
    int NextBotId = 0;                  ///< Id of the next bot built
    int RoundTicks = 0;                 ///< steps run in the current generation
    int ArenaLeft = 0;                  ///< always 0
    int ArenaTop = 0;                   ///< always 0
    int ArenaWidth = 0;                 ///< pixels
    int ArenaHeight = 0;                ///< pixels
    float ArenaDiagonal = 0;            ///< pixels
    /// Every bot, owned; after each RankBots in descending order of rounded score.
    std::vector<std::unique_ptr<TBot>> Bots;
    /// Every bullet in flight, in firing order.
    std::vector<TBullet> Bullets;
    int Generation = 0; ///< generation changes since the start; the window shows it + 1
    int Hits = 0;       ///< hits in the current generation; 0 at every StartRound
    int Respawns = 0;   ///< respawns in the current generation; 0 at every StartRound
    /// One record per finished generation, oldest first.
    std::vector<TGenerationRecord> History;

    /// The shared generator; every draw of the run comes from it.
    TRandom& Rng() { return *RandomSource; }
    /// Attaches an observer (not owned), or detaches with nullptr.
    void SetObserver(IWorldObserver* observer);
    IWorldObserver& Observer() { return *ObserverRef; }

    /// Sets the arena to width x height pixels, origin (0, 0).
    void SetArenaSize(int width, int height);

    /// The start command: 20 new bots with ids 0 to 19, the timer on, StartRound.
    void StartRun();
    void FireBullet(const TBot& shooter, TVec direction);
    void MoveBullets();
    bool BulletHit(const TBullet& bullet);
    void AwardHit(int shooterId);
    void MoveBots();
    void SimulationStep();
    void RankBots();
    bool IsTopBot(int id) const;
    void StartRound();
    /// One frame: speed * speed steps (one when speed <= 0), DrawArena, and the generation
    /// change once RoundTicks has reached GenerationLength. With maxSteps >= 0 the frame
    /// stops after that many steps; a frame cut short neither draws nor changes generation.
    /// Returns the number of steps run.
    int AdvanceFrame(int speed, std::int64_t maxSteps = -1);
    /// Steps that one frame runs at the given slider position.
    static int StepsPerFrame(int speed) { return speed > 0 ? speed * speed : 1; }

  private:
    std::unique_ptr<TRandom> RandomSource;
    IWorldObserver NullObserver;
    IWorldObserver* ObserverRef = &NullObserver;
};
