#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// One option's raw values as CLI11 collected them: every occurrence, values unchecked.
struct TRawOption {
    std::string Name;
    std::vector<std::string> Values;
    CLI::Option* Option = nullptr;
};

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

/// The single value of an option given once with a value; otherwise a message.
std::optional<std::string> SingleValue(const TRawOption& raw, const std::string& expected,
                                       std::vector<std::string>& errors) {
    if (raw.Option->count() > 1) {
        errors.push_back(raw.Name + ": given more than once; expected " + expected + " once");
        return std::nullopt;
    }
    if (raw.Values.empty() || raw.Values.front().empty()) {
        errors.push_back(raw.Name + ": missing value; expected " + expected);
        return std::nullopt;
    }
    // "--seed --steps 5" must not read "--steps" as the seed.
    if (raw.Values.front().starts_with("--")) {
        errors.push_back(raw.Name + ": missing value before " + Quoted(raw.Values.front()) +
                         "; expected " + expected);
        return std::nullopt;
    }
    return raw.Values.front();
}

/// A whole decimal number in [low, high], the whole text and nothing else (no sign "+",
/// no spaces, no fraction).
std::optional<std::int64_t> ParseWhole(const std::string& option, const std::string& text,
                                       std::int64_t low, std::int64_t high,
                                       std::vector<std::string>& errors) {
    const std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    const bool digitsOnly =
        end == last && text.find_first_not_of("-0123456789") == std::string::npos;
    if (ec == std::errc::result_out_of_range && digitsOnly) {
        errors.push_back(option + ": " + text + " is out of range; expected " + range);
        return std::nullopt;
    }
    if (ec != std::errc{} || end != last) {
        errors.push_back(option + ": " + Quoted(text) + " is not a whole number; expected " +
                         range);
        return std::nullopt;
    }
    if (value < low || value > high) {
        errors.push_back(option + ": " + text + " is out of range; expected " + range);
        return std::nullopt;
    }
    return value;
}

/// "WxH" with both sides whole numbers in the arena range.
bool ParseArena(const std::string& text, TRunOptions& options, std::vector<std::string>& errors) {
    const std::string expected = "WIDTHxHEIGHT, each a whole number from " +
                                 std::to_string(MinArenaSide) + " to " +
                                 std::to_string(MaxArenaSide) + ", e.g. 796x695";
    const auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() ||
        text.find_first_not_of("0123456789x") != std::string::npos ||
        text.find('x', x + 1) != std::string::npos) {
        errors.push_back("--arena: " + Quoted(text) + " is not a size; expected " + expected);
        return false;
    }
    const auto side = [&](const std::string& digits, int& out) {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec != std::errc{} || value < MinArenaSide || value > MaxArenaSide) return false;
        out = static_cast<int>(value);
        return true;
    };
    int width = 0;
    int height = 0;
    if (!side(text.substr(0, x), width) || !side(text.substr(x + 1), height)) {
        errors.push_back("--arena: " + text + " is out of range; expected " + expected);
        return false;
    }
    options.ArenaWidth = width;
    options.ArenaHeight = height;
    return true;
}

std::string Usage(const CLI::App& app) {
    return app.help();
}

} // namespace

TParseResult ParseCommandLine(int argc, const char* const* argv) {
    TParseResult result;
    CLI::App app("Runs Fraymind's arena simulation and evolution without a window.\n"
                 "Without --generations and --steps it runs one generation.",
                 "fraymind-sim");
    // Unknown arguments are collected and reported in this program's own words below.
    app.allow_extras();
    app.set_version_flag("--version", std::string("fraymind-sim ") + FRAYMIND_VERSION,
                         "Print the version and exit");
    app.set_help_flag("--help", "Print this help and exit");

    // A deque keeps every slot in place as options are added: CLI11 holds on to Values.
    std::deque<TRawOption> raw;
    const auto add = [&](const char* name, const char* type, const std::string& description) {
        raw.push_back(TRawOption{name, {}, nullptr});
        TRawOption& slot = raw.back();
        // Up to one value per occurrence, every occurrence kept: a missing value or a
        // repeated option is reported by SingleValue rather than in CLI11's wording.
        slot.Option = app.add_option(name, slot.Values, description)
                          ->type_name(type)
                          ->expected(0, 1)
                          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        return &slot;
    };
    const std::string seedRange = "0 to 4294967295";
    TRawOption* seed = add("--seed", "N",
                           "Seed of the random generator, " + seedRange +
                               " (default: taken from the clock and printed on standard error)");
    TRawOption* generations = add("--generations", "N", "Stop after N generation changes, N >= 1");
    TRawOption* steps = add("--steps", "N",
                            "Stop after N simulation steps in all, N >= 1 (also in the middle "
                            "of a frame)");
    TRawOption* speed = add("--speed", "P",
                            "Speed slider position, 0 to 20: P*P steps a frame, one at 0 "
                            "(default 20)");
    TRawOption* arena =
        add("--arena", "WxH", "Arena size in pixels, each side 30 to 16384 (default 796x695)");
    TRawOption* trace = add("--trace", "FILE", "Write a JSON Lines trace of the run to FILE");
    TRawOption* stats = add("--stats", "FILE", "Write one CSV row per finished generation to FILE");
    TRawOption* load =
        add("--load", "FILE", "Start from the population saved in FILE instead of 20 new bots");
    TRawOption* save = add("--save", "FILE", "Write the population to FILE when the run stops");
    TRawOption* png =
        add("--png", "FILE", "Draw the arena as the run leaves it into FILE as a PNG picture");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.Out = Usage(app);
        return result;
    } catch (const CLI::CallForVersion& e) {
        result.Out = std::string(e.what()) + "\n";
        return result;
    } catch (const CLI::ParseError& e) {
        result.ExitCode = ExitBadInput;
        result.Err = e.what();
        return result;
    }

    std::vector<std::string> errors;
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first.starts_with("-"))
            errors.push_back("unknown option " + Quoted(first));
        else
            errors.push_back("unexpected argument " + Quoted(first) +
                             "; fraymind-sim takes options only");
    }

    TRunOptions& o = result.Options;
    if (seed->Option->count() > 0)
        if (const auto text = SingleValue(*seed, "a whole number from " + seedRange, errors))
            if (const auto v = ParseWhole("--seed", *text, 0, 4294967295LL, errors))
                o.Seed = static_cast<std::uint32_t>(*v);
    if (generations->Option->count() > 0)
        if (const auto text = SingleValue(*generations, "a count of 1 or more", errors))
            if (const auto v =
                    ParseWhole("--generations", *text, 1, std::numeric_limits<int>::max(), errors))
                o.Generations = static_cast<int>(*v);
    if (steps->Option->count() > 0)
        if (const auto text = SingleValue(*steps, "a count of 1 or more", errors))
            if (const auto v = ParseWhole("--steps", *text, 1,
                                          std::numeric_limits<std::int64_t>::max(), errors))
                o.Steps = *v;
    if (speed->Option->count() > 0)
        if (const auto text = SingleValue(*speed, "a whole number from 0 to 20", errors))
            if (const auto v = ParseWhole("--speed", *text, MinSpeed, MaxSpeed, errors))
                o.Speed = static_cast<int>(*v);
    if (arena->Option->count() > 0)
        if (const auto text = SingleValue(*arena, "a size WIDTHxHEIGHT", errors))
            ParseArena(*text, o, errors);
    if (trace->Option->count() > 0)
        if (const auto text = SingleValue(*trace, "a file name", errors)) o.TracePath = *text;
    if (stats->Option->count() > 0)
        if (const auto text = SingleValue(*stats, "a file name", errors)) o.StatsPath = *text;
    if (load->Option->count() > 0)
        if (const auto text = SingleValue(*load, "a file name", errors)) o.LoadPath = *text;
    if (save->Option->count() > 0)
        if (const auto text = SingleValue(*save, "a file name", errors)) o.SavePath = *text;
    if (png->Option->count() > 0)
        if (const auto text = SingleValue(*png, "a file name", errors)) o.PngPath = *text;

    if (!errors.empty()) {
        result.ExitCode = ExitBadInput;
        for (const auto& e : errors)
            result.Err += e + "\n";
        result.Err.pop_back();
        return result;
    }
    result.Run = true;
    return result;
}

std::optional<std::string> CheckOutputFile(const std::string& option, const std::string& path) {
    const std::string prefix = option + ": cannot write " + Quoted(path) + ": ";
    std::error_code ec;
    const fs::path target(path);
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) return prefix + "it is a folder; expected a file name";
    if (fs::exists(status)) {
        if (::access(path.c_str(), W_OK) != 0)
            return prefix + "the file is not writable (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    fs::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    const fs::file_status parentStatus = fs::status(parent, ec);
    if (!fs::exists(parentStatus))
        return prefix + "the folder " + Quoted(parent.string()) + " does not exist";
    if (!fs::is_directory(parentStatus))
        return prefix + Quoted(parent.string()) + " is not a folder";
    if (::access(parent.c_str(), W_OK | X_OK) != 0)
        return prefix + "the folder " + Quoted(parent.string()) + " is not writable (" +
               std::strerror(errno) + ")";
    return std::nullopt;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    // Neither or only one exists yet: compare the absolute, link-resolved names.
    const fs::path ca = fs::weakly_canonical(fs::absolute(a), ec);
    if (ec) return false;
    const fs::path cb = fs::weakly_canonical(fs::absolute(b), ec);
    if (ec) return false;
    return ca == cb;
}

std::vector<std::string> ValidateOptions(const TRunOptions& options) {
    std::vector<std::string> errors;
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--trace", &options.TracePath},
        {"--stats", &options.StatsPath},
        {"--save", &options.SavePath},
        {"--png", &options.PngPath},
    };
    for (const auto& [option, path] : outputs)
        if (!path->empty())
            if (auto error = CheckOutputFile(option, *path)) errors.push_back(std::move(*error));
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            const std::string& a = *outputs[i].second;
            const std::string& b = *outputs[j].second;
            if (!a.empty() && !b.empty() && SameFile(a, b))
                errors.push_back(std::string(outputs[i].first) + " and " + outputs[j].first +
                                 " name the same file " + Quoted(a) +
                                 "; expected two different files");
        }
    // The loaded file is read before the run starts, so --save may name it; a trace or stats
    // file there would destroy it.
    if (!options.LoadPath.empty())
        for (const auto& [option, path] : outputs)
            if (path != &options.SavePath && !path->empty() && SameFile(*path, options.LoadPath))
                errors.push_back(std::string("--load and ") + option + " name the same file " +
                                 Quoted(options.LoadPath) + "; expected two different files");
    return errors;
}
