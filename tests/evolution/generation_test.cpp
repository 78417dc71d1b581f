#include "evolution/generation.h"

#include "sim/world.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using fraymind_test::DrawFor;
using fraymind_test::Link;
using fraymind_test::MaxDraw;
using fraymind_test::TScriptedRandom;
using fraymind_test::TSmallWorld;

constexpr std::array<int, 9> Cuts = {3, 6, 9, 12, 15, 18, 21, 24, 33};

/// The two draws with which PickCrossPoint chooses cut on a 2-8-2 network.
void PushCut(TScriptedRandom& rng, int cut) {
    if (cut < 24) {
        rng.Push(DrawFor(2, 0));
        rng.Push(DrawFor(7, cut / 3 - 1));
    } else {
        rng.Push(DrawFor(2, 1));
        rng.Push(DrawFor(2, (cut - 24) / 9));
    }
}

/// Noise that Mutate adds for a raw draw u.
double Noise(std::uint32_t u) {
    return 2.6 * double(static_cast<float>(u / 4294967296.0 - 0.5));
}

/// Gives Bots[p] weights 100 p + i / 100, so that every weight tells its source.
void MarkParents(TWorld& world, int count) {
    for (int p = 0; p < count; ++p) {
        FNumArray w(42);
        for (int i = 0; i < 42; ++i)
            w[i] = 100.0 * p + i / 100.0;
        world.Bots[p]->Brain->LoadWeights(w);
    }
}

TEST(GenerationTest, PickCrossPointCutsAtNeuronBoundaries) {
    struct Case {
        std::uint32_t LayerDraw;
        std::uint32_t NeuronDraw;
        int Cut;
    };
    const Case cases[] = {{0, 0, 3},
                          {DrawFor(2, 0), MaxDraw, 21},
                          {DrawFor(2, 0), DrawFor(7, 3), 12},
                          {MaxDraw, 0, 24},
                          {MaxDraw, MaxDraw, 33}};
    TScriptedRandom rng;
    const TNeuralNet net(rng);
    for (const Case& c : cases) {
        rng.Push(c.LayerDraw);
        rng.Push(c.NeuronDraw);
        const auto before = rng.Draws();
        EXPECT_EQ(PickCrossPoint(net, rng), c.Cut);
        EXPECT_EQ(rng.Draws() - before, 2u);
    }

    TScriptedRandom seeded(77);
    std::set<int> seen;
    for (int n = 0; n < 500; ++n) {
        const int cut = PickCrossPoint(net, seeded);
        EXPECT_TRUE(IsValidCrossPoint(cut)) << cut;
        seen.insert(cut);
    }
    EXPECT_EQ(seen, std::set<int>(Cuts.begin(), Cuts.end()));
}

TEST(GenerationTest, MutateAddsAtMost1Point3ToEveryWeightAndKeepsTheCrossing) {
    TScriptedRandom rng;
    const TCrossing crossing{{1.0, 2.0, 3.0, 4.0}, 9};
    rng.Push(0);           // r = 0: -1.3
    rng.Push(MaxDraw);     // r just below 1 rounds to s = 0.5: +1.3
    rng.Push(0x80000000u); // r = 0.5: no change
    rng.Push(0xC0000000u); // r = 0.75: +0.65
    const FNumArray out = Mutate(crossing, rng);
    EXPECT_EQ(rng.Draws(), 4u);
    EXPECT_EQ(out, (FNumArray{1.0 - 1.3, 2.0 + 1.3, 3.0, 4.0 + 0.65}));
    EXPECT_EQ(crossing.Weights, (FNumArray{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(crossing.CrossPoint, 9);
}

TEST(GenerationTest, BreedPairsMakesNineCrossingsOfEachNeighbouringPairBetterFirst) {
    TSmallWorld w(400, 400);
    for (int p = 0; p < 6; ++p)
        w.AddBot(Vec(100, 100));
    MarkParents(w.World, 6);
    std::vector<TBot*> parents;
    for (const auto& bot : w.World.Bots)
        parents.push_back(bot.get());
    for (int c = 0; c < 45; ++c)
        PushCut(w.Rng, Cuts[c % 9]);

    const std::vector<TCrossing> crossings = BreedPairs(parents, w.Rng);
    EXPECT_EQ(w.Rng.Pending(), 0u);
    ASSERT_EQ(crossings.size(), 45u);
    for (int c = 0; c < 45; ++c) {
        SCOPED_TRACE(testing::Message() << "crossing " << c);
        const int cut = Cuts[c % 9];
        EXPECT_EQ(crossings[c].CrossPoint, cut);
        ASSERT_EQ(crossings[c].Weights.size(), 42u);
        const int a = c / 9;
        for (int i = 0; i < 42; ++i)
            EXPECT_EQ(crossings[c].Weights[i], 100.0 * (i < cut ? a : a + 1) + i / 100.0) << i;
    }
}

TEST(GenerationTest, ClearListEmptiesTheList) {
    std::vector<TCrossing> empty;
    ClearList(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<TCrossing> some(3);
    ClearList(some);
    EXPECT_TRUE(some.empty());
}

/// Records the world's calls out, in order.
struct TRecordingObserver : IWorldObserver {
    void UpdateStatus(const TWorld&) override { Calls += "status "; }
    void SetTimerEnabled(bool on) override { Calls += on ? "timer-on " : "timer-off "; }
    std::string Calls;
};

// A whole change with every draw of selection, crossing choice and mutation scripted.
class GenerationChangeTest : public testing::Test {
  protected:
    GenerationChangeTest() {
        w.World.StartRun();
        // A ranking whose first six are not the six best scores: the change must not re-sort.
        for (int i = 6; i < 20; ++i)
            w.World.Bots[i]->Score = 50.0f + i;
        w.World.Bots[5]->Score = -3.0f;
        MarkParents(w.World, 6);
        const int marks[6] = {33, 3, -1, 24, 6, 9};
        for (int p = 0; p < 6; ++p)
            w.World.Bots[p]->CrossPoint = marks[p];
        // Links across the cut between survivors and the rest, and among survivors.
        TWorld& world = w.World;
        Link(*world.Bots[0], *world.Bots[10]);
        Link(*world.Bots[11], *world.Bots[1]);
        Link(*world.Bots[12], *world.Bots[1]);
        Link(*world.Bots[2], *world.Bots[3]);
        Link(*world.Bots[19], *world.Bots[18]);
        Link(*world.Bots[18], *world.Bots[19]);
        world.FireBullet(*world.Bots[0], Vec(1, 0));
        world.RoundTicks = 15000;
        world.Hits = 3;
        world.NextBotId = 57; // an earlier run's ids
        for (int p = 0; p < 6; ++p) {
            survivorIds.push_back(world.Bots[p]->Id);
            survivorWeights.push_back(world.Bots[p]->Brain->CollectWeights());
        }
    }

    TSmallWorld w{796, 695, 4};
    std::vector<int> survivorIds;
    std::vector<FNumArray> survivorWeights;
};

TEST_F(GenerationChangeTest, SurvivorsStayChildrenComeFromTheScriptedCrossings) {
    TWorld& world = w.World;
    for (int c = 0; c < 45; ++c)
        PushCut(w.Rng, Cuts[c % 9]);
    // Crossing 43 cuts at 24, the unused crossing 44 at 33. The first child gets the largest
    // possible draw; the last two share crossing 5.
    const std::array<int, 14> picks = {43, 0, 43, 8, 9, 17, 18, 26, 27, 35, 36, 42, 5, 5};
    std::vector<std::vector<std::uint32_t>> noise(14);
    for (int n = 0; n < 14; ++n) {
        w.Rng.Push(n == 0 ? MaxDraw : DrawFor(44, picks[n]));
        w.Rng.Pass(46); // the child's own network and placement, overwritten or irrelevant
        for (int i = 0; i < 42; ++i) {
            std::uint32_t u = static_cast<std::uint32_t>((n * 42 + i + 1) * 2654435761u);
            if (n == 0 && i == 0) u = 0;
            if (n == 0 && i == 41) u = MaxDraw;
            noise[n].push_back(u);
            w.Rng.Push(u);
        }
    }
    TRecordingObserver observer;
    world.SetObserver(&observer);
    const auto drawsBefore = w.Rng.Draws();

    NextGeneration(world);

    // 90 for the crossings, 1 + 46 + 42 per child, 4 per bot for ResetBots.
    EXPECT_EQ(w.Rng.Pending(), 0u);
    EXPECT_EQ(w.Rng.Draws() - drawsBefore, 90u + 14u * 89u + 20u * 4u);
    EXPECT_EQ(observer.Calls, "timer-off status timer-on ");

    ASSERT_EQ(world.Bots.size(), 20u);
    const int marks[6] = {33, 3, -1, 24, 6, 9};
    for (int p = 0; p < 6; ++p) {
        const TBot& s = *world.Bots[p];
        EXPECT_EQ(s.Id, survivorIds[p]);
        EXPECT_EQ(s.Brain->CollectWeights(), survivorWeights[p]);
        EXPECT_EQ(s.CrossPoint, marks[p]);
        EXPECT_TRUE(s.Elite);
        EXPECT_EQ(s.Score, 1.0f);
        EXPECT_EQ(world.TopIds[p], survivorIds[p]);
    }
    for (int n = 0; n < 14; ++n) {
        SCOPED_TRACE(testing::Message() << "child " << n << " from crossing " << picks[n]);
        const TBot& child = *world.Bots[6 + n];
        const int cut = Cuts[picks[n] % 9];
        const int a = picks[n] / 9;
        EXPECT_EQ(child.Id, 57 + n);
        EXPECT_EQ(child.CrossPoint, cut);
        EXPECT_FALSE(child.Elite);
        EXPECT_EQ(child.Score, 0.0f);
        const FNumArray weights = child.Brain->CollectWeights();
        for (int i = 0; i < 42; ++i) {
            const double parent = survivorWeights[i < cut ? a : a + 1][i];
            EXPECT_EQ(weights[i], parent + Noise(noise[n][i])) << "weight " << i;
            EXPECT_LE(std::abs(weights[i] - parent), 1.3 + 1e-12) << "weight " << i;
        }
    }
    // The extreme draws reach the ends of the noise.
    EXPECT_EQ(world.Bots[6]->Brain->CollectWeights()[0], survivorWeights[4][0] - 1.3);
    EXPECT_EQ(world.Bots[6]->Brain->CollectWeights()[41], survivorWeights[5][41] + 1.3);

    EXPECT_EQ(world.Generation, 1);
    EXPECT_EQ(world.NextBotId, 57 + 14);
    EXPECT_EQ(world.RoundTicks, 0);
    EXPECT_EQ(world.NextBulletId, 0);
    EXPECT_TRUE(world.Bullets.empty());
    EXPECT_EQ(world.Hits, 0);
    for (const auto& bot : world.Bots) {
        EXPECT_EQ(bot->Target, nullptr);
        EXPECT_TRUE(bot->Attackers.empty());
        EXPECT_EQ(bot->Health, 8);
    }
    ASSERT_EQ(world.History.size(), 1u);
    EXPECT_EQ(world.History[0].Steps, 15000);
    EXPECT_EQ(world.History[0].Hits, 3);
    EXPECT_FLOAT_EQ(world.History[0].BestScore, 69.0f);
}

// Between destroying the fourteen and resetting the six, the first draw of the crossings
// shows what the survivors hold: links among themselves, none to a destroyed bot.
TEST_F(GenerationChangeTest, DestroyedBotsLeaveNoLinkInTheSurvivors) {
    TWorld& world = w.World;
    bool looked = false;
    w.Rng.BeforeDraw = [&] {
        if (looked) return;
        looked = true;
        ASSERT_EQ(world.Bots.size(), 6u);
        std::set<const TBot*> alive;
        for (const auto& bot : world.Bots)
            alive.insert(bot.get());
        for (const auto& bot : world.Bots) {
            EXPECT_TRUE(bot->Target == nullptr || alive.count(bot->Target)) << bot->Id;
            for (const TBot* attacker : bot->Attackers)
                EXPECT_TRUE(alive.count(attacker)) << bot->Id;
        }
        EXPECT_EQ(world.Bots[0]->Target, nullptr);
        EXPECT_TRUE(world.Bots[1]->Attackers.empty());
        EXPECT_EQ(world.Bots[2]->Target, world.Bots[3].get());
        EXPECT_EQ(world.Bots[3]->Attackers, std::vector<TBot*>{world.Bots[2].get()});
    };
    NextGeneration(world);
    EXPECT_TRUE(looked);
}

// Unscripted changes after real play: whatever the draws, every child is one crossing of two
// neighbouring survivors, better first, plus at most 1.3 per weight.
TEST(GenerationPropertyTest, EveryChildIsANeighbouringPairCrossedAtAValidCutPlusNoise) {
    std::set<int> cutsSeen;
    std::set<int> pairsSeen;
    int crossLinks = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TWorld world(seed);
        world.SetArenaSize(796, 695);
        world.StartRun();
        world.AdvanceFrame(20); // every bot has a target now
        for (int p = 0; p < 6; ++p) {
            const TBot& s = *world.Bots[p];
            bool targetSurvives = false;
            for (int q = 0; q < 6; ++q)
                targetSurvives |= s.Target == world.Bots[q].get();
            crossLinks += s.Target != nullptr && !targetSurvives ? 1 : 0;
        }
        // Shift parent p's weights by 10 p; the noise and the initial range are far smaller.
        std::vector<FNumArray> parents;
        for (int p = 0; p < 6; ++p) {
            FNumArray w = world.Bots[p]->Brain->CollectWeights();
            for (double& v : w)
                v += 10.0 * p;
            world.Bots[p]->Brain->LoadWeights(w);
            parents.push_back(w);
        }
        const int firstChildId = world.NextBotId;

        NextGeneration(world);

        ASSERT_EQ(world.Bots.size(), 20u);
        for (int n = 0; n < 14; ++n) {
            const TBot& child = *world.Bots[6 + n];
            EXPECT_EQ(child.Id, firstChildId + n);
            ASSERT_TRUE(IsValidCrossPoint(child.CrossPoint)) << child.CrossPoint;
            cutsSeen.insert(child.CrossPoint);
            const FNumArray weights = child.Brain->CollectWeights();
            // Weight 0 always comes from the first parent, since no cut is 0.
            const int a = static_cast<int>(std::nearbyint(weights[0] / 10.0));
            ASSERT_GE(a, 0);
            ASSERT_LE(a, 4);
            pairsSeen.insert(a);
            for (int i = 0; i < 42; ++i) {
                const double parent = parents[i < child.CrossPoint ? a : a + 1][i];
                EXPECT_LE(std::abs(weights[i] - parent), 1.3 + 1e-12)
                    << "child " << child.Id << " weight " << i;
            }
        }
    }
    EXPECT_GT(crossLinks, 0) << "no survivor targeted a discarded bot; the unlinking went untried";
    EXPECT_EQ(cutsSeen, std::set<int>(Cuts.begin(), Cuts.end()));
    EXPECT_EQ(pairsSeen, (std::set<int>{0, 1, 2, 3, 4}));
}

} // namespace
