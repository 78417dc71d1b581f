// The trace and stats file formats. Each function appends one whole line, newline included.
#pragma once

#include <cstdint>
#include <string>

class TWorld;
struct TGenerationRecord;

/// The generation event: {"event":"generation","gen":G,"next_bot_id":N,"bots":[{"id":I,
/// "elite":B,"cross":C,"score":S,"weights":[42 Doubles]},...]}, bots in Bots order.
void AppendGenerationEvent(std::string& out, const TWorld& world);

/// One step: {"gen":G,"tick":T,"bots":[[id,x,y,hx,hy,score,health,target,reload],...],
/// "bullets":[[id,owner,x,y,age],...]}, bots in Bots order (target -1 for none), bullets in
/// Bullets order.
void AppendStepEvent(std::string& out, const TWorld& world);

/// The first line of the stats file.
inline constexpr const char* StatsHeader =
    "generation,steps,best_score,mean_score,top6_mean_score,hits,respawns,elapsed_ms\n";

/// One stats row. best_score is a bot's Score (a Single); the two means are Doubles.
void AppendStatsRow(std::string& out, const TGenerationRecord& record, std::int64_t elapsedMs);
