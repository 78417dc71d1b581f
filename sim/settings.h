// The rules of the arena: every constant of the bots, their scoring and their bullets. The
// defaults are the model's own values; a run holds one copy that never changes.
#pragma once

#include "numerics/neural_network.h"

namespace fraymind {

/// How a bot lives, moves and fires.
struct BotSettings {
    /// Hit points after a reset or a respawn, 1..1000.
    int Health = 8;
    /// Pixels from each edge inside which a bot is placed: 10 + Below(size - 2 * 10).
    int PlacementMargin = 10;
    /// Pixels from each edge that a bot's centre may not cross, 0..1000.
    double WallMargin = 15;
    /// Turn = (output 0 - 0.5) * TurnGain, radians-like steering per step.
    double TurnGain = 0.41;
    /// Fraction of the turn applied to the heading per step (a float in the arithmetic).
    float TurnRate = 0.1f;
    /// Speed = (output 1 - SpeedOffset) * SpeedGain, pixels per step.
    double SpeedOffset = 0.15;
    double SpeedGain = 2.1;
    /// A shot needs more than this many steps with a target since the last one.
    double ReloadSteps = 120;
    /// A shot needs the target nearer than this, pixels.
    double FiringRange = 120;
    /// A shot needs the cosine between heading and target direction strictly between these.
    double FiringConeLow = 0.99;
    double FiringConeHigh = 1.01;
    /// Each heading component is drawn as Below(HeadingDraw) - HeadingDraw / 2.
    int HeadingDraw = 100;

    friend bool operator==(const BotSettings&, const BotSettings&) = default;
};

/// The small rewards and penalties that add up to a bot's score.
struct ScoringSettings {
    /// Per step with a target: (a - 0.5) * FacingWeight, a = 1 facing the target, 0 away.
    double FacingWeight = 0.023;
    /// Below CloseRange pixels: - distance / CloseScale * ClosePenalty per step.
    double CloseRange = 200.0 / 3.0;
    double CloseScale = 1200.0 / 19.0;
    double ClosePenalty = 0.05;
    /// From CloseRange up to GoodRange pixels: + GoodRangeReward per step.
    double GoodRange = 123;
    double GoodRangeReward = 0.01;
    /// Beyond GoodRange pixels: - FarPenalty per step.
    double FarPenalty = 0.004;
    /// Taken from the victim of a hit.
    double HitPenalty = 0.1;
    /// Given to the shooter of a hit.
    double HitBonus = 3;

    friend bool operator==(const ScoringSettings&, const ScoringSettings&) = default;
};

/// How bullets fly and hit.
struct BulletSettings {
    /// Pixels per step.
    float Speed = 3.5f;
    /// Moves a bullet makes, hit-tested, before it is removed on the next.
    int Lifetime = 55;
    /// A bullet hits a bot whose centre is nearer than this, pixels.
    double HitRadius = 15;

    friend bool operator==(const BulletSettings&, const BulletSettings&) = default;
};

/// Everything the arena world needs to know about its rules.
struct WorldSettings {
    BotSettings Bot;
    ScoringSettings Scoring;
    BulletSettings Bullet;
    NetworkSettings Network;

    friend bool operator==(const WorldSettings&, const WorldSettings&) = default;
};

} // namespace fraymind
