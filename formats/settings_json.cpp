#include "formats/settings_json.h"

#include "formats/json_text.h"

#include <cstdint>
#include <limits>

namespace fraymind {

namespace {
using nlohmann::json;

std::string Shown(const json& value) {
    return ShownJson(value);
}

/// A JSON value as AcceptSetting takes it.
SettingInput InputOf(const json& value) {
    SettingInput input;
    input.Shown = Shown(value);
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            input.Whole = static_cast<std::int64_t>(v);
        else
            input.Real = static_cast<double>(v);
    } else if (value.is_number_integer()) {
        input.Whole = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        input.Real = value.get<double>();
    }
    return input;
}

bool KnownGroup(const std::string& group) {
    for (const SettingSpec& spec : SettingSpecs())
        if (spec.Group == group) return true;
    return false;
}
} // namespace

Result<std::vector<SettingChange>> ReadSettingsJson(const json& object, const std::string& origin) {
    if (!object.is_object())
        return Fail("expected an object of groups of settings, got " + Shown(object));
    std::vector<SettingChange> changes;
    for (const auto& [group, members] : object.items()) {
        if (!KnownGroup(group)) return Fail(UnknownGroupMessage(group));
        if (!members.is_object())
            return Fail(group + " must be an object of settings, got " + Shown(members));
        for (const auto& [name, value] : members.items()) {
            const SettingSpec* spec = FindSetting(group, name);
            if (spec == nullptr) return Fail(UnknownSettingMessage(group + "." + name));
            Result<double> accepted = AcceptSetting(*spec, InputOf(value));
            if (!accepted) return Fail(spec->Key() + ": " + accepted.Error());
            changes.push_back(SettingChange{spec, *accepted, origin});
        }
    }
    return changes;
}

} // namespace fraymind
