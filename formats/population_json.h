// The parts of the population file that other documents share (a checkpoint holds a
// population too): a bot's genome, the history and the settings, read with the population
// file's checks and messages. For the readers in this folder.
#pragma once

#include "run/population.h"
#include "run/result.h"
#include "run/settings.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fraymind {

/// "bots[3]" and "bots[3] (id 17)": where a bot is in a file, for messages.
std::string BotLabel(std::size_t index);
std::string BotLabel(std::size_t index, int id);
/// "\"field\" must be a whole number from min to 1000000000, got GOT".
std::string RangeMessage(const std::string& field, int min, const std::string& got);
/// "history[3]".
std::string RecordLabel(std::size_t index);

/// Reads the genome fields of the bot at index of the "bots" array ("id", "elite", "cross",
/// "weights", all required) into bot; moreFields are the other fields the object may have,
/// which the caller reads. CheckPopulation judges the values afterwards.
Result<void> ReadBotGenome(const nlohmann::json& value, std::size_t index,
                           const RunSettings& settings, BotGenome& bot,
                           std::span<const std::string_view> moreFields);

/// The "history" array: at most MaxHistoryRecords records of 7 numbers each.
Result<std::vector<GenerationRecord>> ReadHistoryJson(const nlohmann::json& history);

/// The "settings" object over the defaults, checked as a settings file is.
Result<RunSettings> ReadSettingsObject(const nlohmann::json& settings);

/// "  \"history\": [...],\n": one record per line.
void AppendHistoryJson(std::string& out, const std::vector<GenerationRecord>& history);

} // namespace fraymind
