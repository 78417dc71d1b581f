#include "cli/trace.h"

#include "cli/numbers.h"
#include "sim/world.h"

void AppendGenerationEvent(std::string& out, const TWorld& world) {
    out += R"({"event":"generation","gen":)";
    AppendInt(out, world.Generation);
    out += R"(,"next_bot_id":)";
    AppendInt(out, world.NextBotId);
    out += R"(,"bots":[)";
    bool firstBot = true;
    for (const auto& slot : world.Bots) {
        const TBot& bot = *slot;
        if (!firstBot) out += ',';
        firstBot = false;
        out += R"({"id":)";
        AppendInt(out, bot.Id);
        out += bot.Elite ? R"(,"elite":true)" : R"(,"elite":false)";
        out += R"(,"cross":)";
        AppendInt(out, bot.CrossPoint);
        out += R"(,"score":)";
        AppendSingle(out, bot.Score);
        out += R"(,"weights":[)";
        bool firstWeight = true;
        for (const double w : bot.Brain->CollectWeights()) {
            if (!firstWeight) out += ',';
            firstWeight = false;
            AppendDouble(out, w);
        }
        out += "]}";
    }
    out += "]}\n";
}

void AppendStepEvent(std::string& out, const TWorld& world) {
    out += R"({"gen":)";
    AppendInt(out, world.Generation);
    out += R"(,"tick":)";
    AppendInt(out, world.RoundTicks);
    out += R"(,"bots":[)";
    bool first = true;
    for (const auto& slot : world.Bots) {
        const TBot& bot = *slot;
        out += first ? "[" : ",[";
        first = false;
        AppendInt(out, bot.Id);
        out += ',';
        AppendSingle(out, bot.Pos.X);
        out += ',';
        AppendSingle(out, bot.Pos.Y);
        out += ',';
        AppendSingle(out, bot.Heading.X);
        out += ',';
        AppendSingle(out, bot.Heading.Y);
        out += ',';
        AppendSingle(out, bot.Score);
        out += ',';
        AppendInt(out, bot.Health);
        out += ',';
        AppendInt(out, bot.Target != nullptr ? bot.Target->Id : -1);
        out += ',';
        AppendSingle(out, bot.Reload);
        out += ']';
    }
    out += R"(],"bullets":[)";
    first = true;
    for (const TBullet& bullet : world.Bullets) {
        out += first ? "[" : ",[";
        first = false;
        AppendInt(out, bullet.Id);
        out += ',';
        AppendInt(out, bullet.OwnerId);
        out += ',';
        AppendSingle(out, bullet.Pos.X);
        out += ',';
        AppendSingle(out, bullet.Pos.Y);
        out += ',';
        AppendInt(out, bullet.Age);
        out += ']';
    }
    out += "]}\n";
}

void AppendStatsRow(std::string& out, const TGenerationRecord& record, std::int64_t elapsedMs) {
    AppendInt(out, record.Generation);
    out += ',';
    AppendInt(out, record.Steps);
    out += ',';
    // The best score is one bot's Score, so its float value is exact.
    AppendSingle(out, static_cast<float>(record.BestScore));
    out += ',';
    AppendDouble(out, record.MeanScore);
    out += ',';
    AppendDouble(out, record.Top6MeanScore);
    out += ',';
    AppendInt(out, record.Hits);
    out += ',';
    AppendInt(out, record.Respawns);
    out += ',';
    AppendInt(out, elapsedMs);
    out += '\n';
}
