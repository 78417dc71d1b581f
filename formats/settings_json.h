// Reading the settings back from a JSON object that SettingsJson wrote (or a person), for the
// file formats that carry settings. With the JSON library in its interface, it is for the
// readers in this folder.
#pragma once

#include "run/result.h"
#include "run/settings_table.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace fraymind {

/// The settings that object sets, each with the given origin; it may set any subset. The
/// checks are those of a TOML settings file: an object of groups, each an object of known
/// keys, each value of the setting's type and in its range. A refusal begins with the key.
Result<std::vector<SettingChange>> ReadSettingsJson(const nlohmann::json& object,
                                                    const std::string& origin);

} // namespace fraymind
