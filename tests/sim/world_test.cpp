#include "sim/world.h"

#include "support/scripted_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fraymind {
namespace {

using fraymind_test::PushPlacement;
using fraymind_test::SmallWorld;

TEST(WorldTest, ArenaSizeSetsTheDiagonal) {
    SmallWorld w(796, 695);
    EXPECT_EQ(w.World.ArenaWidth(), 796);
    EXPECT_EQ(w.World.ArenaHeight(), 695);
    EXPECT_EQ(w.World.ArenaDiagonal(), static_cast<float>(std::sqrt(796.0 * 796 + 695.0 * 695)));
    w.World.SetArenaSize(16384, 16384);
    EXPECT_FLOAT_EQ(w.World.ArenaDiagonal(), 16384 * std::sqrt(2.0f));
}

TEST(WorldTest, BulletIdsCountUpAndBeginGenerationStartsAfresh) {
    SmallWorld w(300, 300);
    Bot& shooter = w.AddBot(Vec2{40, 50});
    Bot& leader = w.AddBot(Vec2{200, 50});
    leader.Score = 5;
    for (int i = 0; i < 3; ++i)
        w.World.FireBullet(shooter, Vec2{0, -2});
    ASSERT_EQ(w.World.Bullets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Bullet& b = w.World.Bullets[i];
        EXPECT_EQ(b.Id, i);
        EXPECT_EQ(b.Position, (Vec2{40, 50}));
        EXPECT_EQ(b.Direction, (Vec2{0, -1}));
        EXPECT_EQ(b.OwnerId, shooter.Id);
        EXPECT_EQ(b.Age, 0u);
    }
    w.World.Hits = 4;
    w.World.Respawns = 2;
    w.World.StepsInGeneration = 77;
    const std::uint64_t rankings = w.World.Rankings;

    w.World.BeginGeneration();
    EXPECT_TRUE(w.World.Bullets.empty());
    EXPECT_EQ(w.World.StepsInGeneration, 0);
    EXPECT_EQ(w.World.Hits, 0);
    EXPECT_EQ(w.World.Respawns, 0);
    EXPECT_EQ(w.World.Rankings, rankings + 1);
    EXPECT_EQ(w.Ids(), (std::vector<int>{leader.Id, shooter.Id}));
    w.World.FireBullet(shooter, Vec2{1, 0});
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
    SmallWorld w(300, 300);
    Bot& shooter = w.AddBot(Vec2{250, 250});
    Bot& near = w.AddBot(Vec2{101, 100});
    Bot& far = w.AddBot(Vec2{100, 114});
    if (!GetParam().NearFirst) std::swap(w.World.Bots[1], w.World.Bots[2]);
    Bot& first = GetParam().NearFirst ? near : far;
    Bot& second = GetParam().NearFirst ? far : near;
    w.AddBullet(Vec2{96.5f, 100}, Vec2{1, 0}, shooter.Id);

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
    SmallWorld w(300, 300);
    Bot& shooter = w.AddBot(Vec2{250, 250});
    Bot& victim = w.AddBot(Vec2{100, 100});
    w.AddBullet(Vec2{96.5f, 100}, Vec2{1, 0}, shooter.Id, 55);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 8);
    EXPECT_TRUE(w.World.Bullets.empty());

    w.AddBullet(Vec2{96.5f, 100}, Vec2{1, 0}, shooter.Id, 54);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 7);
    EXPECT_TRUE(w.World.Bullets.empty());

    w.AddBullet(Vec2{20, 20}, Vec2{1, 0}, shooter.Id, 54);
    w.World.MoveBullets();
    ASSERT_EQ(w.World.Bullets.size(), 1u);
    EXPECT_EQ(w.World.Bullets[0].Age, 55u);
    w.World.MoveBullets();
    EXPECT_TRUE(w.World.Bullets.empty());
}

struct EdgeCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const EdgeCase& c) { return os << c.Name; }
    Vec2 Start;
    Vec2 Dir;
    bool Stays;
};

class WorldBulletEdgeTest : public testing::TestWithParam<EdgeCase> {};

// A 200 x 100 arena with no bots; each bullet moves 3.5 px onto or just past an edge.
TEST_P(WorldBulletEdgeTest, BulletOnTheEdgeStaysBulletPastItGoes) {
    const EdgeCase& c = GetParam();
    SmallWorld w(200, 100);
    w.AddBullet(c.Start, c.Dir, 0);
    w.World.MoveBullets();
    EXPECT_EQ(w.World.Bullets.size(), c.Stays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldBulletEdgeTest,
    testing::Values(EdgeCase{"LeftOn", Vec2{3.5f, 50}, Vec2{-1, 0}, true},
                    EdgeCase{"LeftPast", Vec2{3.499f, 50}, Vec2{-1, 0}, false},
                    EdgeCase{"TopOn", Vec2{50, 3.5f}, Vec2{0, -1}, true},
                    EdgeCase{"TopPast", Vec2{50, 3.499f}, Vec2{0, -1}, false},
                    EdgeCase{"RightOn", Vec2{196.5f, 50}, Vec2{1, 0}, true},
                    EdgeCase{"RightPast", Vec2{196.501f, 50}, Vec2{1, 0}, false},
                    EdgeCase{"BottomOn", Vec2{50, 96.5f}, Vec2{0, 1}, true},
                    EdgeCase{"BottomPast", Vec2{50, 96.501f}, Vec2{0, 1}, false}),
    [](const auto& info) { return info.param.Name; });

TEST(WorldTest, RemovalKeepsTheOtherBulletsInFiringOrder) {
    SmallWorld w(200, 100);
    const int a = w.AddBullet(Vec2{50, 50}, Vec2{1, 0}, 0);
    w.AddBullet(Vec2{2, 50}, Vec2{-1, 0}, 0); // leaves the arena
    const int c = w.AddBullet(Vec2{60, 50}, Vec2{0, 1}, 0);
    w.AddBullet(Vec2{60, 50}, Vec2{0, 1}, 0, 55); // too old
    const int e = w.AddBullet(Vec2{70, 50}, Vec2{0, -1}, 0);
    w.World.MoveBullets();
    std::vector<int> ids;
    for (const Bullet& b : w.World.Bullets)
        ids.push_back(b.Id);
    EXPECT_EQ(ids, (std::vector<int>{a, c, e}));
    EXPECT_EQ(w.World.Bullets[1].Position, (Vec2{60, 53.5f}));
}

TEST(WorldTest, BulletThatHasJustLeftTheArenaCanStillHit) {
    SmallWorld w(200, 100);
    Bot& shooter = w.AddBot(Vec2{150, 50});
    Bot& victim = w.AddBot(Vec2{5, 50});
    w.AddBullet(Vec2{2, 50}, Vec2{-1, 0}, shooter.Id);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 7);
    EXPECT_TRUE(w.World.Bullets.empty());
}

// The shooter is first in Bots and nearest to its own bullet, and is still skipped.
TEST(WorldTest, ShooterIsNeverHitByItsOwnBullet) {
    SmallWorld w(300, 300);
    Bot& shooter = w.AddBot(Vec2{100, 100});
    Bot& other = w.AddBot(Vec2{113.5f, 100});
    w.World.FireBullet(shooter, Vec2{1, 0});
    w.World.MoveBullets();
    EXPECT_EQ(shooter.Health, 8);
    EXPECT_EQ(other.Health, 7);

    // Alone with its bullet, the shooter lets it fly on.
    SmallWorld alone(300, 300);
    Bot& single = alone.AddBot(Vec2{100, 100});
    alone.World.FireBullet(single, Vec2{0, 1});
    alone.World.MoveBullets();
    ASSERT_EQ(alone.World.Bullets.size(), 1u);
    EXPECT_EQ(alone.World.Bullets[0].Position, (Vec2{100, 103.5f}));
    EXPECT_EQ(single.Health, 8);
}

// A network that answers (0.5, 0.5) drives straight on at 0.735 px a step. On its first step
// the bot still holds a TargetDistance of 0, so, ready and facing its new target, it fires at once.
TEST(WorldTest, AShotOfTheBotPhaseFliesInTheSameStep) {
    SmallWorld w(300, 300);
    Bot& shooter = w.AddBot(Vec2{100, 100}, Vec2{1, 0});
    w.AddBot(Vec2{160, 100}, Vec2{0, 1});
    shooter.Brain.LoadWeights(std::vector<double>(42, 0.0));
    shooter.Reload = 200;
    w.World.Step();

    ASSERT_EQ(w.World.Bullets.size(), 1u);
    const Bullet& b = w.World.Bullets[0];
    EXPECT_EQ(b.OwnerId, shooter.Id);
    EXPECT_EQ(b.Age, 1u);
    EXPECT_EQ(b.Position, Add(shooter.Position, (Vec2{3.5f, 0})));
    EXPECT_EQ(shooter.Reload, 0.0f);
    EXPECT_EQ(shooter.Health, 8);
}

// The victim's last hit point goes to the first bullet; it respawns far off, so the second
// bullet at its old place flies on, and the third, at its new place, hits it there.
TEST(WorldTest, RespawnedVictimIsTestedAtItsNewPlaceInTheSamePass) {
    SmallWorld w(400, 300);
    Bot& shooter = w.AddBot(Vec2{380, 20});
    Bot& victim = w.AddBot(Vec2{100, 100});
    victim.Health = 1;
    w.AddBullet(Vec2{96.5f, 100}, Vec2{1, 0}, shooter.Id);
    const int missed = w.AddBullet(Vec2{96.5f, 100}, Vec2{1, 0}, shooter.Id);
    w.AddBullet(Vec2{300, 196.5f}, Vec2{0, 1}, shooter.Id);
    PushPlacement(w.Rng, 400, 300, 300, 200);

    w.World.MoveBullets();
    EXPECT_EQ(victim.Position, (Vec2{300, 200}));
    EXPECT_EQ(victim.Health, 7);
    EXPECT_EQ(w.World.Hits, 2);
    EXPECT_EQ(w.World.Respawns, 1);
    EXPECT_EQ(shooter.Score, 6.0f);
    ASSERT_EQ(w.World.Bullets.size(), 1u);
    EXPECT_EQ(w.World.Bullets[0].Id, missed);
}

TEST(WorldTest, AwardHitForAnUnknownIdDoesNothing) {
    SmallWorld w(300, 300);
    Bot& bot = w.AddBot(Vec2{100, 100});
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
    SmallWorld w(300, 300);
    for (const float score : c.Scores)
        w.AddBot(Vec2{100, 100}).Score = score;
    const std::uint64_t rankings = w.World.Rankings;
    w.World.RankBots();
    EXPECT_EQ(w.Ids(), c.ExpectedIds);
    EXPECT_EQ(w.World.Rankings, rankings + 1);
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
    SmallWorld w(300, 300);
    w.World.TopIds = {90, 91, 92, 93, 94, 95};
    w.AddBot(Vec2{10, 10}).Score = 1;
    w.AddBot(Vec2{10, 10}).Score = 7;
    w.AddBot(Vec2{10, 10}).Score = 3;
    w.World.RankBots();
    EXPECT_EQ(w.World.TopIds, (std::vector<int>{1, 2, 0, 93, 94, 95}));
    EXPECT_TRUE(w.World.IsTopBot(2));
    EXPECT_TRUE(w.World.IsTopBot(95));
    EXPECT_FALSE(w.World.IsTopBot(3));
}

TEST(WorldTest, TopIdsHoldAsManyPlacesAsTheWorldWasGiven) {
    World world(WorldSettings{}, 3, std::make_unique<Random>(1));
    world.SetArenaSize(300, 300);
    EXPECT_EQ(world.TopIds, (std::vector<int>{0, 0, 0}));
    for (const float score : {1.0f, 7.0f, 3.0f, 5.0f, 2.0f})
        world.AddBot().Score = score;
    world.RankBots();
    EXPECT_EQ(world.TopIds, (std::vector<int>{1, 3, 2}));
    EXPECT_FALSE(world.IsTopBot(4));
}

TEST(WorldTest, AddBotBuildsTheNextIdAtTheEnd) {
    SmallWorld w(300, 300);
    w.AddBot(Vec2{10, 10});
    w.World.NextBotId = 40;
    const auto drawsBefore = w.Rng.Draws();
    const Bot& bot = w.World.AddBot();
    EXPECT_EQ(w.Rng.Draws() - drawsBefore, 42u + 4u); // network, place and heading
    EXPECT_EQ(bot.Id, 40);
    EXPECT_EQ(bot.CrossoverCut, -1);
    EXPECT_EQ(w.World.NextBotId, 41);
    ASSERT_EQ(w.World.Bots.size(), 2u);
    EXPECT_EQ(w.World.Bots.back().get(), &bot);
}

TEST(WorldTest, EveryStepIsCountedInTheGeneration) {
    SmallWorld w(300, 300);
    w.AddBot(Vec2{100, 100});
    w.AddBot(Vec2{200, 200});
    for (int i = 0; i < 3; ++i)
        w.World.Step();
    EXPECT_EQ(w.World.StepsInGeneration, 3);
}

TEST(WorldTest, BulletRulesComeFromTheWorldsSettings) {
    WorldSettings settings;
    settings.Bullet.Speed = 2;
    settings.Bullet.Lifetime = 3;
    settings.Bullet.HitRadius = 30;
    SmallWorld w(300, 300, 1, settings);
    Bot& shooter = w.AddBot(Vec2{250, 250});
    Bot& victim = w.AddBot(Vec2{100, 100});

    w.AddBullet(Vec2{20, 20}, Vec2{1, 0}, shooter.Id);
    for (int move = 1; move <= 3; ++move) {
        w.World.MoveBullets();
        ASSERT_EQ(w.World.Bullets.size(), 1u) << "move " << move;
        EXPECT_EQ(w.World.Bullets[0].Position, (Vec2{20.0f + 2 * move, 20}));
    }
    w.World.MoveBullets();
    EXPECT_TRUE(w.World.Bullets.empty());

    // 30 px from the victim after its first move, 28 px after its second.
    w.AddBullet(Vec2{68, 100}, Vec2{1, 0}, shooter.Id);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 8);
    w.World.MoveBullets();
    EXPECT_EQ(victim.Health, 7);
    EXPECT_TRUE(w.World.Bullets.empty());
}

} // namespace
} // namespace fraymind
