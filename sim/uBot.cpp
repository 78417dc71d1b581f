#include "sim/uBot.h"

#include "sim/world.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {
constexpr int StartHealth = 8;
constexpr int PlacementMargin = 10;
constexpr double WallMargin = 15;
constexpr double FacingWeight = 0.023;
constexpr double CloseRange = 200.0 / 3.0;
constexpr double CloseScale = 1200.0 / 19.0;
constexpr double ClosePenalty = 0.05;
constexpr double GoodRangeMax = 123;
constexpr double GoodRangeBonus = 0.01;
constexpr double FarPenalty = 0.004;
constexpr double TurnGain = 0.41;
constexpr double SpeedOffset = 0.15;
constexpr double SpeedGain = 2.1;
constexpr float TurnStep = 0.1f;
constexpr double ReloadSteps = 120;
constexpr double FiringRange = 120;
constexpr double ConeLow = 0.99;
constexpr double ConeHigh = 1.01;
constexpr double HitPenalty = 0.1;
constexpr double HitBonus = 3;
} // namespace

TBot::TBot(TWorld& world, int id) : World(world) {
    Id = id;
    CrossPoint = -1;
    Brain = std::make_unique<TNeuralNet>(world.Rng());
    Reset();
}

TBot::~TBot() {
    if (Target != nullptr) Target->RemoveAttacker(*this);
    for (TBot* attacker : Attackers)
        if (attacker->Target == this) attacker->Target = nullptr;
}

void TBot::PlaceRandomly() {
    TRandom& rng = World.Rng();
    const int x = PlacementMargin + rng.Random(World.ArenaWidth - 2 * PlacementMargin);
    const int y = PlacementMargin + rng.Random(World.ArenaHeight - 2 * PlacementMargin);
    Pos = Vec(static_cast<float>(x), static_cast<float>(y));
}

void TBot::Reset() {
    Score = 0;
    Reload = 0;
    MaxHealth = StartHealth;
    Health = StartHealth;
    // One side of each link only: Reset runs on a new bot or on every bot in turn.
    Attackers.clear();
    Target = nullptr;
    Elite = false;
    PlaceRandomly();
    TRandom& rng = World.Rng();
    const int hx = rng.Random(100) - 50;
    const int hy = rng.Random(100) - 50;
    Heading = VecNormalize(Vec(static_cast<float>(hx), static_cast<float>(hy)));
}

void TBot::Respawn() {
    ++World.Respawns;
    Health = MaxHealth;
    PlaceRandomly();
    if (Target != nullptr) {
        Target->RemoveAttacker(*this);
        Target = nullptr;
    }
    for (TBot* attacker : Attackers)
        attacker->ClearTarget();
    Attackers.clear();
}

void TBot::TakeHit() {
    Health = Health - 1;
    Score = static_cast<float>(double(Score) - HitPenalty);
    if (Health <= 0) Respawn();
    World.RankBots();
}

void TBot::FindTarget() {
    TBot* candidate = nullptr;
    float candidateDist = 0;
    for (const auto& other : World.Bots) {
        if (other->Id == Id) continue;
        const float d = VecLength(VecSub(other->Pos, Pos));
        // Strictly less: ties go to the bot ranked higher.
        if (candidate == nullptr || d < candidateDist) {
            candidate = other.get();
            candidateDist = d;
        }
    }
    if (candidate != nullptr) {
        Target = candidate;
        candidate->AddAttacker(*this);
    }
}

void TBot::Sense() {
    if (Target == nullptr) {
        FindTarget();
        return;
    }
    const TVec toTarget = VecSub(Target->Pos, Pos);
    TargetDist = VecLength(toTarget);
    // The distance is the length that normalising takes: one square root for both.
    ToTarget = VecNormalizeByLength(toTarget, TargetDist);
    Facing = VecNormalize(Heading);
}

void TBot::ComputeInputs() {
    // Written without branches: the side and the range of the target change from step to
    // step at random, and a mispredicted branch here throws away the network work that the
    // processor already has under way.
    const double a = (double(VecDot(ToTarget, Facing)) + 1.0) / 2.0;
    Score = static_cast<float>(double(Score) + (a - 0.5) * FacingWeight);
    // Rounding is symmetric, so float(-a) is float(a) with the sign bit flipped.
    const bool left = VecDot(VecPerp(Facing), ToTarget) > 0;
    InAngle = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(a)) ^
                                   (std::uint32_t{left} << 31));
    InDist = static_cast<float>(double(TargetDist) / double(World.ArenaDiagonal) * 2.0 - 1.0);
    // Score - x is Score + (-x) to the last bit, so one addition serves all three ranges.
    // The ranges are tested as the if-chain would: NaN falls through to the far penalty.
    const double t = TargetDist;
    const double shaping[3] = {-(t / CloseScale * ClosePenalty), GoodRangeBonus, -FarPenalty};
    const int notClose = !(t < CloseRange);
    const int notGood = !(t <= GoodRangeMax);
    Score = static_cast<float>(double(Score) + shaping[notClose + (notClose & notGood)]);
}

void TBot::Think() {
    Sense();
    // Tested again after Sense: a target found just now is acted on with the old senses.
    if (Target == nullptr) return;
    ComputeInputs();
    const double inputs[2] = {InAngle, InDist};
    double outputs[2];
    Brain->Evaluate(inputs, 2, outputs);
    ApplyOutputs(outputs);
    TryFire();
}

void TBot::ApplyOutputs(const double outputs[2]) {
    Turn = static_cast<float>((outputs[0] - 0.5) * TurnGain);
    Speed = static_cast<float>((outputs[1] - SpeedOffset) * SpeedGain);
    TurnBy(Turn);
    Pos = VecAdd(Pos, VecScale(Heading, Speed));
    // In this order, so that in an arena narrower than 30 pixels the far wall wins.
    if (Pos.X < WallMargin) Pos.X = static_cast<float>(WallMargin);
    if (Pos.Y < WallMargin) Pos.Y = static_cast<float>(WallMargin);
    if (Pos.X > World.ArenaWidth - WallMargin)
        Pos.X = static_cast<float>(World.ArenaWidth - WallMargin);
    if (Pos.Y > World.ArenaHeight - WallMargin)
        Pos.Y = static_cast<float>(World.ArenaHeight - WallMargin);
}

void TBot::TurnBy(double amount) {
    TVec p = VecPerp(Heading);
    p = VecScale(p, TurnStep);
    p = VecScale(p, static_cast<float>(amount));
    Heading = VecNormalize(VecAdd(Heading, p));
}

void TBot::TryFire() {
    Reload = static_cast<float>(double(Reload) + 1.0);
    if (!(Reload > ReloadSteps)) return;
    if (!(TargetDist < FiringRange)) return;
    // Only now, as most steps end above: neither position has changed since the top.
    const TVec d = VecNormalize(VecSub(Target->Pos, Pos));
    const float c = VecDot(d, VecNormalize(Heading));
    if (!(c < ConeHigh)) return;
    if (!(c > ConeLow)) return;
    World.FireBullet(*this, Heading);
    Reload = 0;
}

void TBot::AddAttacker(TBot& bot) {
    Attackers.push_back(&bot);
}

void TBot::RemoveAttacker(const TBot& bot) {
    const auto it = std::find_if(Attackers.begin(), Attackers.end(),
                                 [&](const TBot* a) { return a->Id == bot.Id; });
    if (it != Attackers.end()) Attackers.erase(it);
}

void TBot::ClearTarget() {
    Target = nullptr;
}

void TBot::AddHitScore() {
    Score = static_cast<float>(double(Score) + HitBonus);
}
