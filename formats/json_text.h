// Reading the JSON documents of the files (population files, checkpoints) defensively, and
// quoting parts of them in a message: printable, short, and bounded in the work they take,
// whatever the document holds. With the JSON library in its interface, it is for the readers
// in this folder.
#pragma once

#include "run/result.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace fraymind {

/// How much of a document's text a message quotes (see Printable).
constexpr std::size_t QuotedJsonLength = 200;

/// The beginning of value as JSON, some 40 characters: only as much of the value is rendered
/// as shows, however long or deeply nested it is.
std::string ShownJson(const nlohmann::json& value);

/// text as a JSON document, refusing a text larger than maxBytes, one that is not JSON, a value
/// nested deeper than maxNesting (while parsing, before it can take more stack than there is)
/// and an object that holds a key twice (which the JSON library would resolve silently). kind
/// names what the document should be in messages: "a Fraymind population file".
Result<nlohmann::json> ParseJsonDocument(std::string_view text, std::size_t maxBytes,
                                         int maxNesting, std::string_view kind);

/// A JSON integer that fits in min..max; anything else (a real such as 3.0 or 1e2, a string,
/// an integer out of range) is nothing.
std::optional<int> ReadJsonInt(const nlohmann::json& value, int min, int max);
std::optional<std::int64_t> ReadJsonInt64(const nlohmann::json& value, std::int64_t min,
                                          std::int64_t max);
std::optional<std::uint64_t> ReadJsonUint64(const nlohmann::json& value);

/// The first key of object that is not one of known, or empty.
std::string UnknownKey(const nlohmann::json& object, std::initializer_list<std::string_view> known);

/// value with precision significant digits (0: the fewest that read back to it), as
/// std::to_chars writes it.
std::string FormatDouble(double value, int precision);
/// A double as JSON: 17 significant digits read back to the same double, and a number that
/// looks like an integer gets ".0" so that it stays a real (this keeps the sign of -0.0).
std::string FormatExactDouble(double value);
/// A float as JSON: 9 significant digits read back to the same float, also through a double;
/// ".0" as above.
std::string FormatExactFloat(float value);

} // namespace fraymind
