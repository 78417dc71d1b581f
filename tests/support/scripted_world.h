// Shared helpers for the core tests: a generator whose draws a test can script, and small
// worlds with hand-placed bots.
#pragma once

#include "numerics/random.h"
#include "numerics/vector.h"
#include "sim/bot.h"
#include "sim/settings.h"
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
class ScriptedRandom : public fraymind::Random {
  public:
    explicit ScriptedRandom(std::uint32_t seed = 1) : Random(seed) {}

    std::uint32_t Next() override {
        if (BeforeDraw) BeforeDraw();
        ++DrawCount;
        if (!Script.empty()) {
            const std::optional<std::uint32_t> scripted = Script.front();
            Script.pop_front();
            if (scripted) return *scripted;
        }
        return Random::Next();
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

/// The smallest raw draw for which Below(n) returns value (0 <= value < n).
inline std::uint32_t DrawFor(int n, int value) {
    const std::uint64_t wanted = static_cast<std::uint64_t>(value) << 32;
    const auto bound = static_cast<std::uint64_t>(n);
    return static_cast<std::uint32_t>((wanted + bound - 1) / bound);
}

/// The largest raw draw; Below(n) gives n - 1 and Real() its largest value.
constexpr std::uint32_t MaxDraw = 0xFFFFFFFFu;

/// The draws with which Reset or Respawn place a bot at (x, y) in a width x height arena.
inline void PushPlacement(ScriptedRandom& rng, int width, int height, int x, int y) {
    rng.Push(DrawFor(width - 20, x - 10));
    rng.Push(DrawFor(height - 20, y - 10));
}

/// The draws with which Reset heads a bot along (hx, hy), each from -50 to 49.
inline void PushHeading(ScriptedRandom& rng, int hx, int hy) {
    rng.Push(DrawFor(100, hx + 50));
    rng.Push(DrawFor(100, hy + 50));
}

/// A world of a chosen arena size with six top places, drawing from a scripted generator,
/// with no bots. The rules are the defaults unless a test gives its own.
class SmallWorld {
  public:
    SmallWorld(int width, int height, std::uint32_t seed = 1,
               const fraymind::WorldSettings& settings = {})
        : SmallWorld(std::make_unique<ScriptedRandom>(seed), width, height, settings) {}

    ScriptedRandom& Rng;
    fraymind::World World;

    /// Appends a bot (taking NextBotId) at pos with the given heading. Its network is random.
    fraymind::Bot& AddBot(fraymind::Vec2 pos, fraymind::Vec2 heading = fraymind::Vec2{1, 0}) {
        fraymind::Bot& bot = World.AddBot();
        bot.Position = pos;
        bot.Heading = heading;
        return bot;
    }

    /// The bot with this id, or nullptr.
    fraymind::Bot* Find(int id) const {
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
    int AddBullet(fraymind::Vec2 pos, fraymind::Vec2 dir, int ownerId, std::uint32_t age = 0) {
        fraymind::Bullet bullet;
        bullet.Position = pos;
        bullet.Direction = dir;
        bullet.OwnerId = ownerId;
        bullet.Id = World.NextBulletId;
        bullet.Age = age;
        World.NextBulletId = World.NextBulletId + 1;
        World.Bullets.push_back(bullet);
        return bullet.Id;
    }

  private:
    SmallWorld(std::unique_ptr<ScriptedRandom> rng, int width, int height,
               const fraymind::WorldSettings& settings)
        : Rng(*rng), World(settings, 6, std::move(rng)) {
        World.SetArenaSize(width, height);
    }
};

/// Makes attacker pursue target, both sides of the link, as FindTarget does.
inline void Link(fraymind::Bot& attacker, fraymind::Bot& target) {
    attacker.Target = &target;
    target.AddAttacker(attacker);
}

/// Ids of a bot's attackers, in list order.
inline std::vector<int> AttackerIds(const fraymind::Bot& bot) {
    std::vector<int> ids;
    for (const fraymind::Bot* attacker : bot.Attackers)
        ids.push_back(attacker->Id);
    return ids;
}

} // namespace fraymind_test
