#include "sim/world.h"

#include "evolution/generation.h"
#include "numerics/vector_state.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
constexpr float BulletSpeed = 3.5f;
constexpr std::uint32_t BulletLifetime = 55;
constexpr double HitRadius = 15;

/// Ranking key: the score rounded to the nearest integer, halves to even.
double RankKey(const TBot& bot) {
    return std::nearbyint(double(bot.Score));
}
} // namespace

TWorld::TWorld(std::uint32_t seed) : TWorld(std::make_unique<TRandom>(seed)) {}

TWorld::TWorld(std::unique_ptr<TRandom> rng) : RandomSource(std::move(rng)) {
    assert(RandomSource != nullptr);
}

TWorld::~TWorld() {
    // Bots unlink themselves from each other as they go; do it before anything else dies.
    Bots.clear();
}

void TWorld::SetObserver(IWorldObserver* observer) {
    ObserverRef = observer != nullptr ? observer : &NullObserver;
}

void TWorld::SetArenaSize(int width, int height) {
    ArenaWidth = width;
    ArenaHeight = height;
    ArenaLeft = 0;
    ArenaTop = 0;
    const long long w = width;
    const long long h = height;
    ArenaDiagonal = static_cast<float>(std::sqrt(static_cast<double>(w * w + h * h)));
}

void TWorld::StartRun() {
    NextBotId = 0;
    Generation = 0;
    ClearList(Bots);
    for (int i = 0; i < PopulationSize; ++i) {
        Bots.push_back(std::make_unique<TBot>(*this, i));
        NextBotId = NextBotId + 1;
    }
    Observer().SetTimerEnabled(true);
    StartRound();
}

void TWorld::FireBullet(const TBot& shooter, TVec direction) {
    TBullet bullet;
    bullet.Pos = shooter.Pos;
    bullet.Dir = VecNormalize(direction);
    bullet.OwnerId = shooter.Id;
    bullet.Id = NextBulletId;
    bullet.Age = 0;
    NextBulletId = NextBulletId + 1;
    Bullets.push_back(bullet);
}

void TWorld::MoveBullets() {
    // Spent bullets are compacted away as the pass goes. Nothing in the pass reads another
    // bullet, and bullet ids are unique within a generation, so this removes exactly the
    // bullets, in the order, that a removal list of ids applied afterwards would.
    const std::size_t count = Bullets.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        TBullet& bullet = Bullets[i];
        bullet.Pos = VecAdd(bullet.Pos, VecScale(bullet.Dir, BulletSpeed));
        bullet.Age = bullet.Age + 1;
        const bool spent = bullet.Age > BulletLifetime || BulletHit(bullet) || bullet.Pos.X < 0 ||
                           bullet.Pos.Y < 0 || bullet.Pos.X > ArenaWidth ||
                           bullet.Pos.Y > ArenaHeight;
        if (!spent) {
            if (kept != i) Bullets[kept] = bullet;
            ++kept;
        }
    }
    Bullets.resize(kept);
}

bool TWorld::BulletHit(const TBullet& bullet) {
    for (const auto& slot : Bots) {
        TBot& bot = *slot;
        if (bot.Id == bullet.OwnerId) continue;
        if (VecLength(VecSub(bot.Pos, bullet.Pos)) < HitRadius) {
            ++Hits;
            // Both calls re-sort Bots; the scan must not go on over the new order.
            bot.TakeHit();
            AwardHit(bullet.OwnerId);
            return true;
        }
    }
    return false;
}

void TWorld::AwardHit(int shooterId) {
    for (const auto& bot : Bots) {
        if (bot->Id == shooterId) {
            bot->AddHitScore();
            RankBots();
            return;
        }
    }
}

void TWorld::MoveBots() {
    for (const auto& bot : Bots)
        bot->Think();
}

void TWorld::SimulationStep() {
    MoveBots();
    MoveBullets();
}

void TWorld::RankBots() {
    // Stable: bots with equal rounded scores keep their relative order, on every build.
    std::stable_sort(Bots.begin(), Bots.end(),
                     [](const std::unique_ptr<TBot>& a, const std::unique_ptr<TBot>& b) {
                         return RankKey(*a) > RankKey(*b);
                     });
    Observer().LayoutScoreGrid(*this);
    const std::size_t top = std::min<std::size_t>(TopCount, Bots.size());
    for (std::size_t i = 0; i < top; ++i)
        TopIds[i] = Bots[i]->Id;
}

bool TWorld::IsTopBot(int id) const {
    return std::find(TopIds.begin(), TopIds.end(), id) != TopIds.end();
}

void TWorld::StartRound() {
    NextBulletId = 0;
    RoundTicks = 0;
    Hits = 0;
    Respawns = 0;
    Bullets.clear();
    RankBots();
    Observer().UpdateStatus(*this);
}

int TWorld::AdvanceFrame(int speed, std::int64_t maxSteps) {
    const int steps = StepsPerFrame(speed);
    // The windows' drawing and event handling since the last frame may have left the AVX
    // state dirty.
    ClearVectorUpperState();
    for (int i = 0; i < steps; ++i) {
        if (maxSteps >= 0 && i >= maxSteps) return i;
        SimulationStep();
        RoundTicks = RoundTicks + 1;
        Observer().StepDone(*this);
    }
    Observer().DrawArena(*this);
    if (RoundTicks >= GenerationLength) NextGeneration(*this);
    return steps;
}
