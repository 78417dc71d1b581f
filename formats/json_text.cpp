#include "formats/json_text.h"

namespace fraymind {

namespace {
using nlohmann::json;

/// At most about limit characters of value as JSON: the file may hold any value there, and
/// only its beginning is worth showing.
void AppendShort(std::string& out, const json& value, std::size_t limit) {
    if (out.size() >= limit) return;
    if (value.is_string()) {
        // Only the start of a long string is rendered.
        const auto& text = value.get_ref<const std::string&>();
        out += json(text.substr(0, limit)).dump();
        return;
    }
    if (!value.is_structured()) {
        out += value.dump();
        return;
    }
    const bool object = value.is_object();
    out += object ? '{' : '[';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        if (!first) out += ',';
        first = false;
        if (object) out += json(it.key().substr(0, limit)).dump() + ':';
        AppendShort(out, *it, limit);
    }
    out += object ? '}' : ']';
}

} // namespace

std::string Printable(std::string_view text, std::size_t maxLength) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= maxLength) {
            out += "...";
            break;
        }
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return out;
}

std::string ShownJson(const json& value) {
    constexpr std::size_t Limit = 40;
    std::string text;
    AppendShort(text, value, Limit);
    return Printable(text, Limit);
}

} // namespace fraymind
