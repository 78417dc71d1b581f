// Every setting a user may change, as users see it: its key in a settings file, what it means,
// the values it accepts and where it lives in RunSettings. The settings file, the population
// file, the runner's --set and the window's dialog all read and check settings through this
// one table, so that they accept exactly the same values and say so in the same words.
#pragma once

#include "run/result.h"
#include "run/settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fraymind {

/// How a setting's value is written and stored.
enum class SettingType {
    Whole,  ///< an int: written and read as a whole number
    Real,   ///< a double: any number, written so that it reads back exactly
    Single, ///< a float: any number, rounded to a float as it is stored
};

/// One setting of the table.
struct SettingSpec {
    /// Where the value lives: a function that returns a reference to the field.
    using Field =
        std::variant<int& (*)(RunSettings&), double& (*)(RunSettings&), float& (*)(RunSettings&)>;

    std::string_view Group; ///< the settings file's table: "population"
    std::string_view Name;  ///< the key in its table: "size"
    std::string_view Help;  ///< one line: what it means, with its unit
    double Min = 0;         ///< smallest accepted value
    double Max = 0;         ///< largest accepted value
    Field Where;

    /// "population.size": the key as --set and messages write it.
    std::string Key() const;
    SettingType Type() const;
    double Get(const RunSettings& settings) const;
    /// Stores value, rounded to the field's type; value must have passed CheckValue.
    void Set(RunSettings& settings, double value) const;
    /// What the setting accepts: "a whole number from 3 to 1000", "a number from 0 to 100".
    std::string Accepts() const;
    /// value as the settings file writes it: whole numbers plainly, other numbers with the
    /// fewest digits that read back to the same double (or float), always with a point or an
    /// exponent so that they stay real numbers.
    std::string Format(double value) const;
};

/// Every setting, grouped as the settings file groups them, in the file's order.
std::span<const SettingSpec> SettingSpecs();
/// The groups in the file's order: "arena", "population", ...
std::vector<std::string_view> SettingGroups();
/// The setting with key "group.name", or nullptr.
const SettingSpec* FindSetting(std::string_view key);
const SettingSpec* FindSetting(std::string_view group, std::string_view name);
/// Why key names no setting, with the keys that exist nearby: "unknown setting 'x.y'; ...".
std::string UnknownSettingMessage(std::string_view key);
/// Why group names no group of settings, with the groups that exist.
std::string UnknownGroupMessage(std::string_view group);
/// A real number as the settings files write it: the fewest digits that read back to the same
/// double, with a point or an exponent ("2.6", "120.0", "1e-05").
std::string FormatRealNumber(double value);

/// A value offered for a setting from outside, as its source gave it.
struct SettingInput {
    /// The value when the source wrote a whole number (TOML and JSON integers, "30").
    std::optional<std::int64_t> Whole;
    /// The value when the source wrote a number that is not whole, or not written as one.
    std::optional<double> Real;
    /// How the source wrote it, for messages: "30", "2.5", "\"30\"", "a table".
    std::string Shown;
};

/// The value of input if spec accepts it: a whole number in range for a whole setting, a
/// finite number in range for the others. A refusal reads "expected ACCEPTS, got SHOWN".
Result<double> AcceptSetting(const SettingSpec& spec, const SettingInput& input);
/// The value of text as --set and the dialog take it: a whole number for a whole setting, a
/// decimal number (such as 2.5, 3 or 1e-3) for the others.
Result<double> ParseSettingText(const SettingSpec& spec, std::string_view text);

/// One setting given by the user, and where it was given ("my.toml:3", "--set"): messages
/// about it say so, unless Origin is empty.
struct SettingChange {
    const SettingSpec* Spec = nullptr;
    double Value = 0;
    std::string Origin;
};

/// "KEY=VALUE" as --set takes it; the change's origin is origin.
Result<SettingChange> ParseSettingAssignment(std::string_view text, std::string origin);

/// Whether every setting is in its range and the rules between settings hold: fewer
/// survivors than bots, the close range not beyond the good range, and the memory that the
/// population's networks and the breeding of a generation take. A refusal names the settings.
Result<void> CheckSettings(const RunSettings& settings);

/// base with changes applied in order (a later change of a key wins), then checked whole.
/// Refusals name where the settings involved were given.
Result<RunSettings> ApplySettingChanges(RunSettings base, std::span<const SettingChange> changes);

/// Upper bounds of what the settings may ask for, so that every population a run can make fits
/// in memory and in a population file.
constexpr long long MaxPopulationWeights = 1'000'000;
constexpr long long MaxBreedingWeights = 10'000'000;

} // namespace fraymind
