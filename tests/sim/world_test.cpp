#include "sim/world.h"

#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fraymind_test::PushPlacement;
using fraymind_test::TSmallWorld;

/// Counts the world's calls out.
struct TCountingObserver : IWorldObserver {
    void UpdateStatus(const TWorld&) override { ++Statuses; }
    void LayoutScoreGrid(const TWorld&) override { ++Layouts; }
    void DrawArena(const TWorld&) override { ++Draws; }
    void StepDone(const TWorld& world) override {
        ++Steps;
        MaxRoundTicks = std::max(MaxRoundTicks, world.RoundTicks);
    }
    int Statuses = 0;
    int Layouts = 0;
    int Draws = 0;
    int Steps = 0;
    int MaxRoundTicks = 0;
};

TEST(WorldTest, ArenaSizeSetsTheDiagonal) {
    TSmallWorld w(796, 695);
    EXPECT_EQ(w.World.ArenaWidth, 796);
    EXPECT_EQ(w.World.ArenaHeight, 695);
    EXPECT_EQ(w.World.ArenaDiagonal, static_cast<float>(std::sqrt(796.0 * 796 + 695.0 * 695)));
    w.World.SetArenaSize(16384, 16384);
    EXPECT_FLOAT_EQ(w.World.ArenaDiagonal, 16384 * std::sqrt(2.0f));
}

TEST(WorldTest, BulletIdsCountUpAndRestartAtStartRound) {
    TSmallWorld w(300, 300);
    TBot& shooter = w.AddBot(Vec(40, 50));
    for (int i = 0; i < 3; ++i)
        w.World.FireBullet(shooter, Vec(0, -2));
    ASSERT_EQ(w.World.Bullets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TBullet& b = w.World.Bullets[i];
        EXPECT_EQ(b.Id, i);
        EXPECT_EQ(b.Pos, Vec(40, 50));
        EXPECT_EQ(b.Dir, Vec(0, -1));
        EXPECT_EQ(b.OwnerId, shooter.Id);
        EXPECT_EQ(b.Age, 0u);
    }
    w.World.Hits = 4;
    w.World.Respawns = 2;
    w.World.RoundTicks = 77;

    w.World.StartRound();
    EXPECT_TRUE(w.World.Bullets.empty());
    EXPECT_EQ(w.World.RoundTicks, 0);
    EXPECT_EQ(w.World.Hits, 0);
    EXPECT_EQ(w.World.Respawns, 0);
    w.World.FireBullet(shooter, Vec(1, 0));
    EXPECT_EQ(w.World.Bullets.back().Id, 0);
    EXPECT_EQ(w.World.NextBulletId, 1);
}

struct HitOrderCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const HitOrderCase& c) {
        return os << c.Name;
    }
    bool NearFirst; ///< whether the nearer of the two bots in reach comes first in Bots
};

class WorldHitOrderTest : public testing::TestWithParam<HitOrderCase> {};

// The bullet lands at (100, 100) with two bots in reach; the first in Bots is hit, however near.
TEST_P(WorldHitOrderTest, OnlyTheFirstBotInReachIsHitAndTheBulletGoes) {
    TSmallWorld w(300, 300);
    TBot& shooter = w.AddBot(Vec(250, 250));
    TBot& near = w.AddBot(Vec(101, 100));
    TBot& far = w.AddBot(Vec(100, 114));
    if (!GetParam().NearFirst) std::swap(w.World.Bots[1], w.World.Bots[2]);
    TBot& first = GetParam().NearFirst ? near : far;
    TBot& second = GetParam().NearFirst ? far : near;
    w.AddBullet(Vec(96.5f, 100), Vec(1, 0), shooter.Id);

    w.World.MoveBullets();
    EXPECT_EQ(first.Health, 7);
    EXPECT_FLOAT_EQ(first.Score, -0.1f);
    EXPECT_EQ(second.Health, 8);
    EXPECT_EQ(second.Score, 0.0f);
    EXPECT_EQ(shooter.Score, 3.0f);
    EXPECT_TRUE(w.World.Bullets.empty());
    EXPECT_EQ(w.World.Hits, 1);
    EXPECT_EQ(w.World.Respawns, 0);
    EXPECT_EQ(w.World.Bots.front().get(), &shooter); // re-ranked
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldHitOrderTest,
                         testing::Values(HitOrderCase{"NearFirst", true},
                                         HitOrderCase{"FarFirst", false}),
                         [](const auto& info) { return info.param.Name; });

TEST(WorldTest, BulletHitsOnItsFiftyFifthMoveAndGoesUntestedOnItsFiftySixth) {
    TSmallWorld w(300, 300);
    TBot& shooter = w.AddBot(Vec(250, 250));
    TBot& victim = w.AddBot(Vec(100, 100));
    w.AddBullet(Vec(96.5f, 100), Vec(1, 0), shooter.Id, 55);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 8);
    EXPECT_TRUE(w.World.Bullets.empty());

    w.AddBullet(Vec(96.5f, 100), Vec(1, 0), shooter.Id, 54);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 7);
    EXPECT_TRUE(w.World.Bullets.empty());

    w.AddBullet(Vec(20, 20), Vec(1, 0), shooter.Id, 54);
    w.World.MoveBullets();
    ASSERT_EQ(w.World.Bullets.size(), 1u);
    EXPECT_EQ(w.World.Bullets[0].Age, 55u);
    w.World.MoveBullets();
    EXPECT_TRUE(w.World.Bullets.empty());
}

struct EdgeCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const EdgeCase& c) { return os << c.Name; }
    TVec Start;
    TVec Dir;
    bool Stays;
};

class WorldBulletEdgeTest : public testing::TestWithParam<EdgeCase> {};

// A 200 x 100 arena with no bots; each bullet moves 3.5 px onto or just past an edge.
TEST_P(WorldBulletEdgeTest, BulletOnTheEdgeStaysBulletPastItGoes) {
    const EdgeCase& c = GetParam();
    TSmallWorld w(200, 100);
    w.AddBullet(c.Start, c.Dir, 0);
    w.World.MoveBullets();
    EXPECT_EQ(w.World.Bullets.size(), c.Stays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldBulletEdgeTest,
                         testing::Values(EdgeCase{"LeftOn", Vec(3.5f, 50), Vec(-1, 0), true},
                                         EdgeCase{"LeftPast", Vec(3.499f, 50), Vec(-1, 0), false},
                                         EdgeCase{"TopOn", Vec(50, 3.5f), Vec(0, -1), true},
                                         EdgeCase{"TopPast", Vec(50, 3.499f), Vec(0, -1), false},
                                         EdgeCase{"RightOn", Vec(196.5f, 50), Vec(1, 0), true},
                                         EdgeCase{"RightPast", Vec(196.501f, 50), Vec(1, 0), false},
                                         EdgeCase{"BottomOn", Vec(50, 96.5f), Vec(0, 1), true},
                                         EdgeCase{"BottomPast", Vec(50, 96.501f), Vec(0, 1),
                                                  false}),
                         [](const auto& info) { return info.param.Name; });

TEST(WorldTest, RemovalKeepsTheOtherBulletsInFiringOrder) {
    TSmallWorld w(200, 100);
    const int a = w.AddBullet(Vec(50, 50), Vec(1, 0), 0);
    w.AddBullet(Vec(2, 50), Vec(-1, 0), 0); // leaves the arena
    const int c = w.AddBullet(Vec(60, 50), Vec(0, 1), 0);
    w.AddBullet(Vec(60, 50), Vec(0, 1), 0, 55); // too old
    const int e = w.AddBullet(Vec(70, 50), Vec(0, -1), 0);
    w.World.MoveBullets();
    std::vector<int> ids;
    for (const TBullet& b : w.World.Bullets)
        ids.push_back(b.Id);
    EXPECT_EQ(ids, (std::vector<int>{a, c, e}));
    EXPECT_EQ(w.World.Bullets[1].Pos, Vec(60, 53.5f));
}

TEST(WorldTest, BulletThatHasJustLeftTheArenaCanStillHit) {
    TSmallWorld w(200, 100);
    TBot& shooter = w.AddBot(Vec(150, 50));
    TBot& victim = w.AddBot(Vec(5, 50));
    w.AddBullet(Vec(2, 50), Vec(-1, 0), shooter.Id);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 7);
    EXPECT_TRUE(w.World.Bullets.empty());
}

// The shooter is first in Bots and nearest to its own bullet, and is still skipped.
TEST(WorldTest, ShooterIsNeverHitByItsOwnBullet) {
    TSmallWorld w(300, 300);
    TBot& shooter = w.AddBot(Vec(100, 100));
    TBot& other = w.AddBot(Vec(113.5f, 100));
    w.World.FireBullet(shooter, Vec(1, 0));
    w.World.MoveBullets();
    EXPECT_EQ(shooter.Health, 8);
    EXPECT_EQ(other.Health, 7);

    // Alone with its bullet, the shooter lets it fly on.
    TSmallWorld alone(300, 300);
    TBot& single = alone.AddBot(Vec(100, 100));
    alone.World.FireBullet(single, Vec(0, 1));
    alone.World.MoveBullets();
    ASSERT_EQ(alone.World.Bullets.size(), 1u);
    EXPECT_EQ(alone.World.Bullets[0].Pos, Vec(100, 103.5f));
    EXPECT_EQ(single.Health, 8);
}

// A network that answers (0.5, 0.5) drives straight on at 0.735 px a step. On its first step
// the bot still holds a TargetDist of 0, so, ready and facing its new target, it fires at once.
TEST(WorldTest, AShotOfTheBotPhaseFliesInTheSameStep) {
    TSmallWorld w(300, 300);
    TBot& shooter = w.AddBot(Vec(100, 100), Vec(1, 0));
    w.AddBot(Vec(160, 100), Vec(0, 1));
    shooter.Brain->LoadWeights(FNumArray(42, 0.0));
    shooter.Reload = 200;
    w.World.SimulationStep();

    ASSERT_EQ(w.World.Bullets.size(), 1u);
    const TBullet& b = w.World.Bullets[0];
    EXPECT_EQ(b.OwnerId, shooter.Id);
    EXPECT_EQ(b.Age, 1u);
    EXPECT_EQ(b.Pos, VecAdd(shooter.Pos, Vec(3.5f, 0)));
    EXPECT_EQ(shooter.Reload, 0.0f);
    EXPECT_EQ(shooter.Health, 8);
}

// The victim's last hit point goes to the first bullet; it respawns far off, so the second
// bullet at its old place flies on, and the third, at its new place, hits it there.
TEST(WorldTest, RespawnedVictimIsTestedAtItsNewPlaceInTheSamePass) {
    TSmallWorld w(400, 300);
    TBot& shooter = w.AddBot(Vec(380, 20));
    TBot& victim = w.AddBot(Vec(100, 100));
    victim.Health = 1;
    w.AddBullet(Vec(96.5f, 100), Vec(1, 0), shooter.Id);
    const int missed = w.AddBullet(Vec(96.5f, 100), Vec(1, 0), shooter.Id);
    w.AddBullet(Vec(300, 196.5f), Vec(0, 1), shooter.Id);
    PushPlacement(w.Rng, 400, 300, 300, 200);

    w.World.MoveBullets();
    EXPECT_EQ(victim.Pos, Vec(300, 200));
    EXPECT_EQ(victim.Health, 7);
    EXPECT_EQ(w.World.Hits, 2);
    EXPECT_EQ(w.World.Respawns, 1);
    EXPECT_EQ(shooter.Score, 6.0f);
    ASSERT_EQ(w.World.Bullets.size(), 1u);
    EXPECT_EQ(w.World.Bullets[0].Id, missed);
}

TEST(WorldTest, AwardHitForAnUnknownIdDoesNothing) {
    TSmallWorld w(300, 300);
    TBot& bot = w.AddBot(Vec(100, 100));
    w.World.AwardHit(bot.Id + 1);
    EXPECT_EQ(bot.Score, 0.0f);
    w.World.AwardHit(bot.Id);
    EXPECT_EQ(bot.Score, 3.0f);
}

struct RankCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const RankCase& c) { return os << c.Name; }
    std::vector<float> Scores;    ///< of bots with ids 0, 1, ... in Bots order
    std::vector<int> ExpectedIds; ///< Bots order after RankBots
};

class WorldRankTest : public testing::TestWithParam<RankCase> {};

TEST_P(WorldRankTest, SortsByRoundedScoreHalvesToEvenStably) {
    const RankCase& c = GetParam();
    TSmallWorld w(300, 300);
    for (const float score : c.Scores)
        w.AddBot(Vec(100, 100)).Score = score;
    TCountingObserver observer;
    w.World.SetObserver(&observer);
    w.World.RankBots();
    EXPECT_EQ(w.Ids(), c.ExpectedIds);
    EXPECT_EQ(observer.Layouts, 1);
    for (std::size_t i = 0; i < std::min<std::size_t>(6, c.ExpectedIds.size()); ++i)
        EXPECT_EQ(w.World.TopIds[i], c.ExpectedIds[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldRankTest,
    testing::Values(
        // Keys: 2, 3, 3, 4, -0, 0, -1 (2.5 gives 2 and 3.5 gives 4).
        RankCase{
            "HalvesToEven", {2.5f, 2.6f, 3.4f, 3.5f, -0.5f, 0.4f, -0.6f}, {3, 1, 2, 0, 4, 5, 6}},
        RankCase{"EqualKeysKeepOrder", {4.4f, 3.6f, 0, 5.5f}, {3, 0, 1, 2}},
        RankCase{"EqualKeysKeepOrderSwapped", {3.6f, 4.4f, 0, 5.5f}, {3, 0, 1, 2}},
        RankCase{
            "AllEqual", {0.1f, -0.2f, 0.3f, 0, 0.49f, -0.49f, 0.2f, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},
        RankCase{"HitsAndPenalties", {-0.1f, 3, 2.9f, -0.8f, 6, 1}, {4, 1, 2, 5, 0, 3}}),
    [](const auto& info) { return info.param.Name; });

TEST(WorldTest, TopIdsBeyondTheBotCountKeepTheirValues) {
    TSmallWorld w(300, 300);
    w.World.TopIds = {90, 91, 92, 93, 94, 95};
    w.AddBot(Vec(10, 10)).Score = 1;
    w.AddBot(Vec(10, 10)).Score = 7;
    w.AddBot(Vec(10, 10)).Score = 3;
    w.World.RankBots();
    EXPECT_EQ(w.World.TopIds, (std::array<int, 6>{1, 2, 0, 93, 94, 95}));
    EXPECT_TRUE(w.World.IsTopBot(2));
    EXPECT_TRUE(w.World.IsTopBot(95));
    EXPECT_FALSE(w.World.IsTopBot(3));
}

struct FrameCase {
    int Speed;
    friend std::ostream& operator<<(std::ostream& os, const FrameCase& c) {
        return os << "speed " << c.Speed;
    }
    int Steps;
};

class WorldFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(WorldFrameTest, AFrameRunsSpeedSquaredStepsAtLeastOne) {
    const FrameCase& c = GetParam();
    TWorld world(3);
    world.SetArenaSize(796, 695);
    world.StartRun();
    TCountingObserver observer;
    world.SetObserver(&observer);
    EXPECT_EQ(TWorld::StepsPerFrame(c.Speed), c.Steps);
    EXPECT_EQ(world.AdvanceFrame(c.Speed), c.Steps);
    EXPECT_EQ(observer.Steps, c.Steps);
    EXPECT_EQ(world.RoundTicks, c.Steps);
    EXPECT_EQ(observer.Draws, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WorldFrameTest,
                         testing::Values(FrameCase{-4, 1}, FrameCase{0, 1}, FrameCase{1, 1},
                                         FrameCase{2, 4}, FrameCase{7, 49}, FrameCase{20, 400}),
                         [](const auto& info) {
                             const int p = info.param.Speed;
                             return (p < 0 ? "SpeedMinus" : "Speed") + std::to_string(std::abs(p));
                         });

TEST(WorldTest, AFrameCutShortStopsAtTheStepLimitWithoutDrawing) {
    TWorld world(3);
    world.SetArenaSize(796, 695);
    world.StartRun();
    TCountingObserver observer;
    world.SetObserver(&observer);
    EXPECT_EQ(world.AdvanceFrame(20, 5), 5);
    EXPECT_EQ(world.RoundTicks, 5);
    EXPECT_EQ(observer.Draws, 0);
    EXPECT_EQ(world.AdvanceFrame(20, 0), 0);
    EXPECT_EQ(world.RoundTicks, 5);
}

struct GenerationLengthCase {
    int Speed;
    friend std::ostream& operator<<(std::ostream& os, const GenerationLengthCase& c) {
        return os << "speed " << c.Speed;
    }
    int Frames;    ///< frames until the change
    int LastTicks; ///< RoundTicks when the change came
};

class WorldGenerationLengthTest : public testing::TestWithParam<GenerationLengthCase> {};

TEST_P(WorldGenerationLengthTest, TheChangeComesAtTheEndOfTheFrameThatReaches15000) {
    const GenerationLengthCase& c = GetParam();
    TWorld world(11);
    world.SetArenaSize(796, 695);
    world.StartRun();
    TCountingObserver observer;
    world.SetObserver(&observer);
    for (int f = 1; f < c.Frames; ++f)
        world.AdvanceFrame(c.Speed);
    EXPECT_EQ(world.Generation, 0);
    EXPECT_EQ(world.RoundTicks, (c.Frames - 1) * TWorld::StepsPerFrame(c.Speed));

    world.AdvanceFrame(c.Speed);
    EXPECT_EQ(world.Generation, 1);
    EXPECT_EQ(world.RoundTicks, 0);
    EXPECT_EQ(observer.MaxRoundTicks, c.LastTicks);
    EXPECT_EQ(observer.Statuses, 1);
    ASSERT_EQ(world.History.size(), 1u);
    EXPECT_EQ(world.History[0].Generation, 1);
    EXPECT_EQ(world.History[0].Steps, c.LastTicks);
}

INSTANTIATE_TEST_SUITE_P(Speeds, WorldGenerationLengthTest,
                         testing::Values(GenerationLengthCase{1, 15000, 15000},
                                         GenerationLengthCase{7, 307, 15043},
                                         GenerationLengthCase{20, 38, 15200}),
                         [](const auto& info) {
                             return "Speed" + std::to_string(info.param.Speed);
                         });

TEST(WorldTest, StartRunBuildsTwentyBotsWithIdsZeroToNineteen) {
    TWorld world(5);
    world.SetArenaSize(796, 695);
    world.Generation = 4;
    world.StartRun();
    ASSERT_EQ(world.Bots.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(world.Bots[i]->Id, i); // all scores 0: ranking keeps creation order
        EXPECT_EQ(world.Bots[i]->CrossPoint, -1);
    }
    EXPECT_EQ(world.NextBotId, 20);
    EXPECT_EQ(world.Generation, 0);
    EXPECT_EQ(world.TopIds, (std::array<int, 6>{0, 1, 2, 3, 4, 5}));

    // A second start replaces the whole population.
    world.StartRun();
    EXPECT_EQ(world.Bots.size(), 20u);
    EXPECT_EQ(world.NextBotId, 20);
}

} // namespace
