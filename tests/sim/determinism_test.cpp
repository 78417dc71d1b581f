// A run must repeat bit for bit from its seed. These tests hash the whole state of a world
// after every step and compare the traces.
#include "sim/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

/// Folds every field of every bot and bullet into an FNV-1a hash after each step, and every
/// bot's genome at the start of each generation.
class TTraceHasher : public IWorldObserver {
  public:
    void UpdateStatus(const TWorld& world) override {
        Fold(world.Generation);
        Fold(world.NextBotId);
        for (const auto& bot : world.Bots) {
            Fold(bot->Id);
            Fold(bot->CrossPoint);
            Fold(bot->Elite);
            Fold(bot->Score);
            for (const double w : bot->Brain->CollectWeights())
                Fold(w);
        }
    }

    void StepDone(const TWorld& world) override {
        Fold(world.Generation);
        Fold(world.RoundTicks);
        Fold(world.NextBotId);
        Fold(world.NextBulletId);
        Fold(world.Hits);
        Fold(world.Respawns);
        for (const int id : world.TopIds)
            Fold(id);
        Fold(world.Bots.size());
        for (const auto& bot : world.Bots)
            FoldBot(*bot);
        Fold(world.Bullets.size());
        for (const TBullet& b : world.Bullets) {
            Fold(b.Id);
            Fold(b.OwnerId);
            Fold(b.Pos);
            Fold(b.Dir);
            Fold(b.Age);
        }
        Trace.push_back(Hash);
    }

    std::uint64_t Hash = 14695981039346656037ull;
    std::vector<std::uint64_t> Trace; ///< Hash after each step

  private:
    void FoldBot(const TBot& bot) {
        Fold(bot.Id);
        Fold(bot.Pos);
        Fold(bot.Heading);
        Fold(bot.Reload);
        Fold(bot.Turn);
        Fold(bot.Speed);
        Fold(bot.ToTarget);
        Fold(bot.Facing);
        Fold(bot.TargetDist);
        Fold(bot.InAngle);
        Fold(bot.InDist);
        Fold(bot.Health);
        Fold(bot.MaxHealth);
        Fold(bot.Score);
        Fold(bot.Elite);
        Fold(bot.CrossPoint);
        Fold(bot.Target != nullptr ? bot.Target->Id : -1);
        Fold(bot.Attackers.size());
        for (const TBot* attacker : bot.Attackers)
            Fold(attacker->Id);
    }

    void Fold(TVec v) {
        Fold(v.X);
        Fold(v.Y);
    }

    template <typename T> void Fold(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (const unsigned char b : bytes) {
            Hash ^= b;
            Hash *= 1099511628211ull;
        }
    }
};

/// A world started from seed with its trace hasher attached.
struct TTracedRun {
    TTracedRun(std::uint32_t seed, int width, int height) : World(seed) {
        World.SetArenaSize(width, height);
        World.SetObserver(&Hasher);
        World.StartRun();
    }
    /// Runs whole frames at speed until at least steps steps have run in all.
    void Run(int speed, std::size_t steps) {
        while (Hasher.Trace.size() < steps)
            World.AdvanceFrame(speed);
    }

    TTraceHasher Hasher;
    TWorld World;
};

/// Index of the first step where the traces part, or -1.
long FirstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// 38 frames of 400 steps end the first generation at 15,200 steps; one more frame follows.
constexpr int GoldenSpeed = 20;
constexpr std::size_t GoldenSteps = 39 * 400;
// Recorded once; the normal and the sanitizer build agree on it. Builds with fused
// multiply-adds (-ffp-contract=fast -mfma), -ffast-math or x87 arithmetic each give another
// value, as does any change to the order or number of random draws.
constexpr std::uint64_t GoldenHash = 0x370af241699edcf9;

// Two worlds advanced frame by frame in turn: also shows they share no hidden state.
TEST(DeterminismTest, SameSeedGivesTheSameTraceSideBySide) {
    TTracedRun a(7, 796, 695);
    TTracedRun b(7, 796, 695);
    while (a.Hasher.Trace.size() < GoldenSteps) {
        a.World.AdvanceFrame(GoldenSpeed);
        b.World.AdvanceFrame(GoldenSpeed);
    }
    ASSERT_EQ(a.World.Generation, 1);
    EXPECT_EQ(FirstDifference(a.Hasher.Trace, b.Hasher.Trace), -1);
}

TEST(DeterminismTest, DifferentSeedOrArenaGivesADifferentTrace) {
    TTracedRun a(7, 796, 695);
    TTracedRun otherSeed(8, 796, 695);
    TTracedRun otherArena(7, 797, 695);
    a.Run(GoldenSpeed, 400);
    otherSeed.Run(GoldenSpeed, 400);
    otherArena.Run(GoldenSpeed, 400);
    EXPECT_EQ(FirstDifference(a.Hasher.Trace, otherSeed.Hasher.Trace), 0);
    EXPECT_NE(a.Hasher.Hash, otherSeed.Hasher.Hash);
    EXPECT_NE(FirstDifference(a.Hasher.Trace, otherArena.Hasher.Trace), -1);
}

TEST(DeterminismTest, GoldenRunThroughAGenerationChange) {
    TTracedRun run(7, 796, 695);
    run.Run(GoldenSpeed, GoldenSteps);
    ASSERT_EQ(run.Hasher.Trace.size(), GoldenSteps);
    ASSERT_EQ(run.World.Generation, 1);
    ASSERT_EQ(run.World.History.size(), 1u);
    EXPECT_EQ(run.World.History[0].Steps, 15200);
    EXPECT_EQ(run.World.RoundTicks, 400);
    EXPECT_EQ(run.Hasher.Hash, GoldenHash) << std::hex << "trace hash 0x" << run.Hasher.Hash;
}

} // namespace
