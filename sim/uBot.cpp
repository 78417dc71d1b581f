#include "sim/uBot.h"

#include "sim/world.h"

#include <algorithm>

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
    for (TBot* attacker : Attackers) attacker->ClearTarget();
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
    ToTarget = VecNormalize(VecSub(Target->Pos, Pos));
    TargetDist = VecLength(VecSub(Target->Pos, Pos));
    Facing = VecNormalize(Heading);
}

void TBot::ComputeInputs() {
    const double a = (double(VecDot(ToTarget, Facing)) + 1.0) / 2.0;
    InAngle = static_cast<float>(a);
    Score = static_cast<float>(double(Score) + (a - 0.5) * FacingWeight);
    if (VecDot(VecPerp(Facing), ToTarget) > 0) InAngle = static_cast<float>(-a);
    InDist = static_cast<float>(double(TargetDist) / double(World.ArenaDiagonal) * 2.0 - 1.0);
    const double t = TargetDist;
    if (t < CloseRange)
        Score = static_cast<float>(double(Score) - t / CloseScale * ClosePenalty);
    else if (t <= GoodRangeMax)
        Score = static_cast<float>(double(Score) + GoodRangeBonus);
    else
        Score = static_cast<float>(double(Score) - FarPenalty);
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
    const TVec d = VecNormalize(VecSub(Target->Pos, Pos));
    Reload = static_cast<float>(double(Reload) + 1.0);
    if (!(Reload > ReloadSteps)) return;
    if (!(TargetDist < FiringRange)) return;
    const float c = VecDot(d, VecNormalize(Heading));
    if (!(c < ConeHigh)) return;
    if (!(c > ConeLow)) return;
    World.FireBullet(*this, Heading);
    Reload = 0;
}

void TBot::AddAttacker(TBot& bot) { Attackers.push_back(&bot); }

void TBot::RemoveAttacker(const TBot& bot) {
    const auto it = std::find_if(Attackers.begin(), Attackers.end(),
                                 [&](const TBot* a) { return a->Id == bot.Id; });
    if (it != Attackers.end()) Attackers.erase(it);
}

void TBot::ClearTarget() { Target = nullptr; }

void TBot::AddHitScore() { Score = static_cast<float>(double(Score) + HitBonus); }
