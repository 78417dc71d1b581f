#include "cli/numbers.h"

#include <charconv>
#include <cmath>

namespace fraymind {

namespace {
// %.17g of a double needs at most 24 characters ("-1.2345678901234567e-308").
constexpr std::size_t NumberRoom = 32;

template <typename T> void AppendFloating(std::string& out, T value, int digits) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[NumberRoom];
    // The general format with a precision is printf's %.Ng: "100", "0.100000001",
    // "1.00000001e-07": every one valid JSON.
    const auto result =
        std::to_chars(buffer, buffer + NumberRoom, value, std::chars_format::general, digits);
    out.append(buffer, result.ptr);
}
} // namespace

void AppendSingle(std::string& out, float value) {
    AppendFloating(out, value, 9);
}

void AppendDouble(std::string& out, double value) {
    AppendFloating(out, value, 17);
}

void AppendInt(std::string& out, std::int64_t value) {
    char buffer[NumberRoom];
    const auto result = std::to_chars(buffer, buffer + NumberRoom, value);
    out.append(buffer, result.ptr);
}

} // namespace fraymind
