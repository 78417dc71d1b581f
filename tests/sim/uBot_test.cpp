#include "sim/uBot.h"

#include "sim/world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fraymind_test::AttackerIds;
using fraymind_test::Link;
using fraymind_test::PushHeading;
using fraymind_test::PushPlacement;
using fraymind_test::TSmallWorld;

/// Makes a bot's network answer (0.5, 0.5) to everything: no turn, speed 0.735.
void ZeroBrain(TBot& bot) {
    bot.Brain->LoadWeights(FNumArray(42, 0.0));
}

TEST(BotTest, ConstructionDrawsNetworkThenPlaceThenHeading) {
    TSmallWorld w(300, 200);
    w.Rng.Pass(42);
    PushPlacement(w.Rng, 300, 200, 289, 10); // the extremes of 10 + Random(size - 20)
    PushHeading(w.Rng, -50, 49);
    const TBot bot(w.World, 17);

    EXPECT_EQ(w.Rng.Pending(), 0u);
    EXPECT_EQ(w.Rng.Draws(), 46u);
    EXPECT_EQ(bot.Id, 17);
    EXPECT_EQ(bot.CrossPoint, -1);
    EXPECT_EQ(bot.Pos, Vec(289, 10));
    EXPECT_EQ(bot.Heading, VecNormalize(Vec(-50, 49)));
    EXPECT_EQ(bot.Health, 8);
    EXPECT_EQ(bot.MaxHealth, 8);
    EXPECT_EQ(bot.Score, 0.0f);
    EXPECT_EQ(bot.Reload, 0.0f);
    EXPECT_EQ(bot.Target, nullptr);
    EXPECT_TRUE(bot.Attackers.empty());
    EXPECT_FALSE(bot.Elite);
}

// Seeker at (200, 200); two bots 30 px away (one right, one above) and one 60 px away.
struct TieCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const TieCase& c) { return os << c.Name; }
    std::vector<int> Order; ///< indices into {seeker, right, above, far} in Bots order
    int Expected;           ///< index of the bot that must become the target
};

class BotFindTargetTest : public testing::TestWithParam<TieCase> {};

TEST_P(BotFindTargetTest, NearestWinsAndTiesGoToTheEarlierBot) {
    TSmallWorld w(400, 400);
    const TVec places[] = {Vec(200, 200), Vec(230, 200), Vec(200, 170), Vec(260, 200)};
    std::vector<TBot*> bots;
    for (const TVec p : places)
        bots.push_back(&w.AddBot(p));
    // Put Bots into the order of the case.
    std::vector<std::unique_ptr<TBot>> reordered;
    for (const int i : GetParam().Order)
        for (auto& slot : w.World.Bots)
            if (slot && slot.get() == bots[i]) reordered.push_back(std::move(slot));
    w.World.Bots = std::move(reordered);

    TBot& seeker = *bots[0];
    seeker.FindTarget();
    TBot* expected = bots[GetParam().Expected];
    EXPECT_EQ(seeker.Target, expected);
    EXPECT_EQ(AttackerIds(*expected), std::vector<int>{seeker.Id});
    for (TBot* other : bots)
        EXPECT_EQ(other->Attackers.size(), other == expected ? 1u : 0u) << other->Id;
}

INSTANTIATE_TEST_SUITE_P(Cases, BotFindTargetTest,
                         testing::Values(TieCase{"RightFirst", {3, 1, 0, 2}, 1},
                                         TieCase{"AboveFirst", {3, 2, 0, 1}, 2},
                                         TieCase{"SeekerFirst", {0, 2, 1, 3}, 2}),
                         [](const auto& info) { return info.param.Name; });

TEST(BotTest, ABotAloneNeverTargetsMovesOrScores) {
    TSmallWorld w(300, 300);
    TBot& bot = w.AddBot(Vec(100, 100));
    bot.Reload = 5;
    for (int i = 0; i < 50; ++i)
        w.World.SimulationStep();
    EXPECT_EQ(bot.Target, nullptr);
    EXPECT_EQ(bot.Pos, Vec(100, 100));
    EXPECT_EQ(bot.Reload, 5.0f);
    EXPECT_EQ(bot.Score, 0.0f);
    EXPECT_TRUE(w.World.Bullets.empty());
}

// The step that finds a target acts on the senses left from before: zero for a new bot.
TEST(BotTest, FirstThinkFindsTargetAndActsOnZeroSenses) {
    TSmallWorld w(300, 300);
    TBot& bot = w.AddBot(Vec(100, 100), Vec(1, 0));
    TBot& other = w.AddBot(Vec(100, 150), Vec(0, 1));
    ZeroBrain(bot);
    bot.Think();

    EXPECT_EQ(bot.Target, &other);
    EXPECT_EQ(bot.InAngle, 0.5f);
    EXPECT_EQ(bot.InDist, -1.0f);
    EXPECT_EQ(bot.Score, 0.0f);
    EXPECT_EQ(bot.Reload, 1.0f);
    EXPECT_EQ(bot.TargetDist, 0.0f); // not sensed yet
    EXPECT_EQ(bot.Turn, 0.0f);
    EXPECT_FLOAT_EQ(bot.Speed, 0.735f);
    EXPECT_EQ(bot.Pos, Vec(100 + bot.Speed, 100));

    // The next step senses the new target.
    bot.Think();
    EXPECT_FLOAT_EQ(bot.TargetDist, VecLength(VecSub(Vec(100, 150), Vec(100 + bot.Speed, 100))));
}

struct LedgerCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const LedgerCase& c) { return os << c.Name; }
    TVec ToTarget;
    TVec Facing;
    float Distance;
    double ScoreChange;
};

class BotScoreLedgerTest : public testing::TestWithParam<LedgerCase> {};

TEST_P(BotScoreLedgerTest, FacingAndDistanceTerms) {
    const LedgerCase& c = GetParam();
    TSmallWorld w(300, 400);
    TBot& bot = w.AddBot(Vec(100, 100));
    bot.ToTarget = c.ToTarget;
    bot.Facing = c.Facing;
    bot.TargetDist = c.Distance;
    bot.Score = 0.5f;
    bot.ComputeInputs();
    EXPECT_NEAR(bot.Score - 0.5, c.ScoreChange, 1e-7);
}

const TVec Right = Vec(1, 0);
const TVec Left = Vec(-1, 0);
const TVec Down = Vec(0, 1);
// The Double 200/3 rounds down to a float, which therefore still counts as close range; the
// next float up is the first distance in the good range.
const float CloseEdgeBelow = static_cast<float>(200.0 / 3.0);
const float CloseEdgeAbove = std::nextafter(CloseEdgeBelow, 100.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, BotScoreLedgerTest,
    testing::Values(LedgerCase{"FacingAt100", Right, Right, 100, 0.0115 + 0.01},
                    LedgerCase{"AwayAt50", Right, Left, 50, -0.0115 - 50 / (1200.0 / 19) * 0.05},
                    LedgerCase{"SidewaysAt123", Down, Right, 123, 0.01},
                    LedgerCase{"SidewaysAt123_0001", Down, Right, 123.0001f, -0.004},
                    LedgerCase{"SidewaysAt0", Down, Right, 0, 0},
                    LedgerCase{"SidewaysJustInsideClose", Down, Right, CloseEdgeBelow,
                               -CloseEdgeBelow / (1200.0 / 19) * 0.05},
                    LedgerCase{"SidewaysAtCloseEdge", Down, Right, CloseEdgeAbove, 0.01}),
    [](const auto& info) { return info.param.Name; });

struct InputCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.Name; }
    TVec ToTarget;
    float Distance;
    float InAngle;
    float InDist;
};

class BotInputsTest : public testing::TestWithParam<InputCase> {};

// Facing right; VecPerp of that is (0, -1), up on the screen: targets there read negative.
TEST_P(BotInputsTest, BearingSignAndScaledDistance) {
    const InputCase& c = GetParam();
    TSmallWorld w(300, 400); // diagonal 500
    TBot& bot = w.AddBot(Vec(100, 100));
    bot.ToTarget = c.ToTarget;
    bot.Facing = Right;
    bot.TargetDist = c.Distance;
    bot.ComputeInputs();
    EXPECT_EQ(bot.InAngle, c.InAngle);
    EXPECT_EQ(bot.InDist, c.InDist);
}

INSTANTIATE_TEST_SUITE_P(Cases, BotInputsTest,
                         testing::Values(InputCase{"Above", Vec(0, -1), 125, -0.5f, -0.5f},
                                         InputCase{"Below", Down, 250, 0.5f, 0},
                                         InputCase{"Ahead", Right, 500, 1, 1},
                                         InputCase{"Behind", Left, 0, 0, -1}),
                         [](const auto& info) { return info.param.Name; });

/// A heading whose normalised X component is exactly c (with D = (1, 0), the firing cosine).
TVec HeadingWithCosine(float c) {
    const TVec h = Vec(c, static_cast<float>(std::sqrt(1.0 - double(c) * double(c))));
    EXPECT_EQ(VecNormalize(h).X, c) << "no heading found for cosine " << c;
    return h;
}

struct FireCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const FireCase& c) { return os << c.Name; }
    float Reload;   ///< before the call, which adds 1
    float Distance; ///< TargetDist
    float Cosine;   ///< of the angle between heading and target direction
    bool Fires;
};

class BotTryFireTest : public testing::TestWithParam<FireCase> {};

// The target lies 64 px straight to the right, so the direction to it is exactly (1, 0).
TEST_P(BotTryFireTest, NeedsReloadAbove120DistanceBelow120AndConeAbove099) {
    const FireCase& c = GetParam();
    TSmallWorld w(400, 400);
    TBot& shooter = w.AddBot(Vec(100, 100), HeadingWithCosine(c.Cosine));
    TBot& target = w.AddBot(Vec(164, 100));
    Link(shooter, target);
    shooter.Reload = c.Reload;
    shooter.TargetDist = c.Distance;
    shooter.TryFire();

    if (c.Fires) {
        ASSERT_EQ(w.World.Bullets.size(), 1u);
        const TBullet& b = w.World.Bullets[0];
        EXPECT_EQ(b.Pos, shooter.Pos);
        EXPECT_EQ(b.Dir, VecNormalize(shooter.Heading));
        EXPECT_EQ(b.OwnerId, shooter.Id);
        EXPECT_EQ(shooter.Reload, 0.0f);
    } else {
        EXPECT_TRUE(w.World.Bullets.empty());
        EXPECT_EQ(shooter.Reload, c.Reload + 1);
    }
}

// float(0.99) lies above the Double 0.99, the float below it beneath.
const float ConeEdgeAbove = 0.99f;
const float ConeEdgeBelow = std::nextafter(0.99f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, BotTryFireTest,
    testing::Values(FireCase{"Ready", 120, 100, 1, true},
                    FireCase{"ReloadReaches120", 119, 100, 1, false},
                    FireCase{"Distance120", 120, 120, 1, false},
                    FireCase{"DistanceJustBelow120", 120, std::nextafter(120.0f, 0.0f), 1, true},
                    FireCase{"ConeJustAbove099", 120, 100, ConeEdgeAbove, true},
                    FireCase{"ConeJustBelow099", 120, 100, ConeEdgeBelow, false},
                    FireCase{"Sideways", 500, 10, 0, false}),
    [](const auto& info) { return info.param.Name; });

TEST(BotTest, ZeroHeadingStaysZeroNeverMovesNeverFires) {
    TSmallWorld w(300, 300);
    w.Rng.Pass(42);
    PushPlacement(w.Rng, 300, 300, 100, 100);
    PushHeading(w.Rng, 0, 0); // both draws 50
    auto bot = std::make_unique<TBot>(w.World, 99);
    ASSERT_EQ(bot->Heading, Vec(0, 0));
    TBot& still = *bot;
    w.World.Bots.push_back(std::move(bot));
    TBot& target = w.AddBot(Vec(150, 100));
    still.Reload = 500;

    for (int i = 0; i < 5; ++i)
        still.Think();
    EXPECT_EQ(still.Target, &target);
    EXPECT_EQ(still.Heading, Vec(0, 0));
    EXPECT_EQ(still.Pos, Vec(100, 100));
    EXPECT_EQ(still.Reload, 505.0f);
    EXPECT_TRUE(w.World.Bullets.empty());
}

TEST(BotTest, PositiveTurnSwingsTheHeadingTowardsItsPerp) {
    TSmallWorld w(300, 300);
    TBot& bot = w.AddBot(Vec(100, 100), Vec(1, 0));
    const double outputs[2] = {1.0, 1.0}; // Turn 0.205, Speed 1.785
    bot.ApplyOutputs(outputs);
    EXPECT_FLOAT_EQ(bot.Turn, 0.205f);
    EXPECT_FLOAT_EQ(bot.Speed, 1.785f);
    const double angle = std::atan(0.1 * 0.205); // towards VecPerp((1, 0)) = (0, -1)
    EXPECT_NEAR(bot.Heading.X, std::cos(angle), 1e-6);
    EXPECT_NEAR(bot.Heading.Y, -std::sin(angle), 1e-6);
    EXPECT_NEAR(bot.Pos.X, 100 + 1.785 * std::cos(angle), 1e-4);
    EXPECT_NEAR(bot.Pos.Y, 100 - 1.785 * std::sin(angle), 1e-4);
}

struct ClampCase {
    std::string Name;
    friend std::ostream& operator<<(std::ostream& os, const ClampCase& c) { return os << c.Name; }
    int Width;
    int Height;
    TVec Start;
    TVec Expected;
};

class BotWallTest : public testing::TestWithParam<ClampCase> {};

// Outputs (0.5, 0.15) neither turn nor move the bot, so only the clamps act.
TEST_P(BotWallTest, ClampsKeep15PixelsFromEveryWallTheFarOneLast) {
    const ClampCase& c = GetParam();
    TSmallWorld w(c.Width, c.Height);
    TBot& bot = w.AddBot(c.Start, Vec(0, 1));
    const double outputs[2] = {0.5, 0.15};
    bot.ApplyOutputs(outputs);
    EXPECT_EQ(bot.Speed, 0.0f);
    EXPECT_EQ(bot.Pos, c.Expected);
    EXPECT_EQ(bot.Heading, Vec(0, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotWallTest,
    testing::Values(ClampCase{"Inside", 100, 80, Vec(50, 40), Vec(50, 40)},
                    ClampCase{"TopLeft", 100, 80, Vec(5, -3), Vec(15, 15)},
                    ClampCase{"BottomRight", 100, 80, Vec(95, 70), Vec(85, 65)},
                    ClampCase{"OnTheMargins", 100, 80, Vec(15, 65), Vec(15, 65)},
                    ClampCase{"NarrowArenaFarWallWins", 20, 24, Vec(10, 12), Vec(5, 9)}),
    [](const auto& info) { return info.param.Name; });

class BotLinkTest : public testing::Test {
  protected:
    // a -> b, d -> b, b -> c, c -> a.
    BotLinkTest() {
        a = &w.AddBot(Vec(50, 50));
        b = &w.AddBot(Vec(100, 100));
        c = &w.AddBot(Vec(150, 150));
        d = &w.AddBot(Vec(200, 200));
        Link(*a, *b);
        Link(*d, *b);
        Link(*b, *c);
        Link(*c, *a);
    }

    void ExpectLinksAroundBCleared() {
        EXPECT_EQ(b->Target, nullptr);
        EXPECT_TRUE(b->Attackers.empty());
        EXPECT_EQ(a->Target, nullptr);
        EXPECT_EQ(d->Target, nullptr);
        EXPECT_TRUE(c->Attackers.empty());
        // Links not involving b stay.
        EXPECT_EQ(c->Target, a);
        EXPECT_EQ(AttackerIds(*a), std::vector<int>{c->Id});
    }

    TSmallWorld w{400, 300};
    TBot* a = nullptr;
    TBot* b = nullptr;
    TBot* c = nullptr;
    TBot* d = nullptr;
};

TEST_F(BotLinkTest, RespawnClearsBothSidesOfEveryLink) {
    b->Score = 4;
    b->Reload = 30;
    b->Health = 2;
    const TVec heading = b->Heading;
    const auto drawsBefore = w.Rng.Draws();
    PushPlacement(w.Rng, 400, 300, 320, 40);
    b->Respawn();

    EXPECT_EQ(w.Rng.Draws() - drawsBefore, 2u);
    EXPECT_EQ(b->Pos, Vec(320, 40));
    EXPECT_EQ(b->Health, 8);
    EXPECT_EQ(b->Heading, heading);
    EXPECT_EQ(b->Score, 4.0f);
    EXPECT_EQ(b->Reload, 30.0f);
    EXPECT_EQ(w.World.Respawns, 1);
    ExpectLinksAroundBCleared();
}

TEST_F(BotLinkTest, TheEighthHitRespawns) {
    PushPlacement(w.Rng, 400, 300, 250, 260);
    for (int hit = 1; hit <= 7; ++hit)
        b->TakeHit();
    EXPECT_EQ(b->Health, 1);
    EXPECT_EQ(b->Pos, Vec(100, 100));
    EXPECT_EQ(b->Target, c);

    b->TakeHit();
    EXPECT_EQ(b->Health, 8);
    EXPECT_EQ(b->Pos, Vec(250, 260));
    EXPECT_NEAR(b->Score, -0.8, 1e-6);
    EXPECT_EQ(w.World.Respawns, 1);
    ExpectLinksAroundBCleared();
    // Every hit re-ranked: b's rounded score -1 puts it last.
    EXPECT_EQ(w.World.Bots.back().get(), b);
}

TEST_F(BotLinkTest, DestroyingABotLeavesNoLinkToIt) {
    const int bId = b->Id;
    std::erase_if(w.World.Bots, [&](const std::unique_ptr<TBot>& bot) { return bot->Id == bId; });
    b = nullptr;
    EXPECT_EQ(a->Target, nullptr);
    EXPECT_EQ(d->Target, nullptr);
    EXPECT_TRUE(c->Attackers.empty());
    EXPECT_EQ(c->Target, a);
    EXPECT_EQ(AttackerIds(*a), std::vector<int>{c->Id});
}

} // namespace
