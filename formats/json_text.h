// Parts of a JSON document quoted in a message: printable, short, and bounded in the work
// they take, whatever the document holds.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace fraymind {

/// text as printable ASCII (anything else as '?'), cut after maxLength characters with "...".
std::string Printable(std::string_view text, std::size_t maxLength = 200);

/// The beginning of value as JSON, some 40 characters: only as much of the value is rendered
/// as shows, however long or deeply nested it is.
std::string ShownJson(const nlohmann::json& value);

} // namespace fraymind
