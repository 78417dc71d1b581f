// JSON as the file formats read and write it: documents parsed strictly, numbers written to
// read back exactly, and parts of a document quoted in a message: printable, short, and
// bounded in the work they take, whatever the document holds.
#pragma once

#include "run/result.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace fraymind {

/// text as printable ASCII (anything else as '?'), cut after maxLength characters with "...".
std::string Printable(std::string_view text, std::size_t maxLength = 200);

/// The beginning of value as JSON, some 40 characters: only as much of the value is rendered
/// as shows, however long or deeply nested it is.
std::string ShownJson(const nlohmann::json& value);

/// Parses text as one JSON value, refusing what is not JSON, an object that holds a key twice
/// (which the JSON library would resolve silently by keeping one of the values) and values
/// nested more than maxNesting deep (stopped while parsing, before the value grows into one
/// that takes more stack to print or compare than there is). The nesting's refusal says
/// that the text is not what (such as "a Fraymind population file").
Result<nlohmann::json> ParseJsonStrictly(std::string_view text, int maxNesting,
                                         std::string_view what);

/// The first key of object that is not one of known, or empty.
std::string UnknownJsonKey(const nlohmann::json& object,
                           std::initializer_list<std::string_view> known);

/// A JSON integer that fits in min..max; anything else (a real such as 3.0 or 1e2, a string,
/// an integer out of range) is none.
std::optional<int> JsonInt(const nlohmann::json& value, int min, int max);

/// value with precision significant digits, or as few as read back exactly with precision 0.
std::string JsonDouble(double value, int precision);

/// A real number as JSON: 17 significant digits, which read back to the same double, and a
/// number that looks like an integer gets ".0" so that it stays a real (this keeps the sign
/// of -0.0).
std::string JsonReal(double value);

} // namespace fraymind
