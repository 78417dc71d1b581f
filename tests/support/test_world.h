// Shared helpers for the core tests: a generator whose draws a test can script, and small
// worlds with hand-placed bots.
#pragma once

#include "numerics/random.h"
#include "numerics/uVec.h"
#include "sim/uBot.h"
#include "sim/world.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fraymind_test {

/// A Mersenne Twister whose next draws can be scripted. Scripted values come first, in the
/// order they were pushed; a gap lets one draw through to the engine. Once the script is used
/// up every draw comes from the engine, so the world behaves like a seeded one.
class TScriptedRandom : public TRandom {
  public:
    explicit TScriptedRandom(std::uint32_t seed = 1) : TRandom(seed) {}

    std::uint32_t Next() override {
        if (BeforeDraw) BeforeDraw();
        ++DrawCount;
        if (!Script.empty()) {
            const std::optional<std::uint32_t> scripted = Script.front();
            Script.pop_front();
            if (scripted) return *scripted;
        }
        return TRandom::Next();
    }

    /// Queues one raw draw.
    void Push(std::uint32_t raw) { Script.push_back(raw); }
    /// Queues n draws that come from the engine.
    void Pass(int n) {
        for (int i = 0; i < n; ++i)
            Script.push_back(std::nullopt);
    }
    /// Scripted draws (and gaps) not consumed yet.
    std::size_t Pending() const { return Script.size(); }
    /// Draws made so far, scripted or not.
    std::uint64_t Draws() const { return DrawCount; }

    /// Called before every draw: lets a test look at the world in the middle of an operation.
    std::function<void()> BeforeDraw;

  private:
    std::deque<std::optional<std::uint32_t>> Script;
    std::uint64_t DrawCount = 0;
};

/// The smallest raw draw for which Random(n) returns value (0 <= value < n).
inline std::uint32_t DrawFor(int n, int value) {
    const std::uint64_t wanted = static_cast<std::uint64_t>(value) << 32;
    const auto bound = static_cast<std::uint64_t>(n);
    return static_cast<std::uint32_t>((wanted + bound - 1) / bound);
}

/// The largest raw draw; Random(n) gives n - 1 and Real() its largest value.
constexpr std::uint32_t MaxDraw = 0xFFFFFFFFu;

/// The draws with which Reset or Respawn place a bot at (x, y) in a width x height arena.
inline void PushPlacement(TScriptedRandom& rng, int width, int height, int x, int y) {
    rng.Push(DrawFor(width - 20, x - 10));
    rng.Push(DrawFor(height - 20, y - 10));
}

/// The draws with which Reset heads a bot along (hx, hy), each from -50 to 49.
inline void PushHeading(TScriptedRandom& rng, int hx, int hy) {
    rng.Push(DrawFor(100, hx + 50));
    rng.Push(DrawFor(100, hy + 50));
}

/// A world of a chosen arena size drawing from a scripted generator, with no bots.
class TSmallWorld {
  public:
    TSmallWorld(int width, int height, std::uint32_t seed = 1)
        : TSmallWorld(std::make_unique<TScriptedRandom>(seed), width, height) {}

    TScriptedRandom& Rng;
    TWorld World;

    /// Appends a bot (taking NextBotId) at pos with the given heading. Its network is random.
    TBot& AddBot(TVec pos, TVec heading = Vec(1, 0)) {
        auto bot = std::make_unique<TBot>(World, World.NextBotId);
        World.NextBotId = World.NextBotId + 1;
        bot->Pos = pos;
        bot->Heading = heading;
        TBot& added = *bot;
        World.Bots.push_back(std::move(bot));
        return added;
    }

    /// The bot with this id, or nullptr.
    TBot* Find(int id) const {
        for (const auto& bot : World.Bots)
            if (bot->Id == id) return bot.get();
        return nullptr;
    }

    /// The ids of Bots in list order.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& bot : World.Bots)
            ids.push_back(bot->Id);
        return ids;
    }

    /// Appends a bullet as FireBullet would leave it, but at any place, direction and age.
    /// Returns its Id.
    int AddBullet(TVec pos, TVec dir, int ownerId, std::uint32_t age = 0) {
        TBullet bullet;
        bullet.Pos = pos;
        bullet.Dir = dir;
        bullet.OwnerId = ownerId;
        bullet.Id = World.NextBulletId;
        bullet.Age = age;
        World.NextBulletId = World.NextBulletId + 1;
        World.Bullets.push_back(bullet);
        return bullet.Id;
    }

  private:
    TSmallWorld(std::unique_ptr<TScriptedRandom> rng, int width, int height)
        : Rng(*rng), World(std::move(rng)) {
        World.SetArenaSize(width, height);
    }
};

/// Makes attacker pursue target, both sides of the link, as FindTarget does.
inline void Link(TBot& attacker, TBot& target) {
    attacker.Target = &target;
    target.AddAttacker(attacker);
}

/// Ids of a bot's attackers, in list order.
inline std::vector<int> AttackerIds(const TBot& bot) {
    std::vector<int> ids;
    for (const TBot* attacker : bot.Attackers)
        ids.push_back(attacker->Id);
    return ids;
}

} // namespace fraymind_test
