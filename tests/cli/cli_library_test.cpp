// The runner's parts that need no process: numbers as text, option parsing, run length.
#include "cli/numbers.h"
#include "cli/options.h"
#include "cli/progress.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Single(float v) {
    std::string s;
    AppendSingle(s, v);
    return s;
}

std::string Double(double v) {
    std::string s;
    AppendDouble(s, v);
    return s;
}

int SignificantDigits(const std::string& text) {
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 1;
    int digits = 0;
    for (std::size_t i = first; i < mantissa.size(); ++i)
        if (mantissa[i] >= '0' && mantissa[i] <= '9') ++digits;
    return digits;
}

TEST(Numbers, ExamplesInJsonSyntax) {
    EXPECT_EQ(Single(0.1f), "0.100000001");
    EXPECT_EQ(Single(100.0f), "100");
    EXPECT_EQ(Single(-0.0f), "-0");
    EXPECT_EQ(Single(1e20f), "1.00000002e+20");
    EXPECT_EQ(Double(0.1), "0.10000000000000001");
    EXPECT_EQ(Double(-2.5), "-2.5");
    EXPECT_EQ(Double(1e-300), "1e-300");
    EXPECT_EQ(Double(5e-324), "4.9406564584124654e-324");
    // JSON has no infinities or NaN.
    EXPECT_EQ(Single(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(Double(-std::numeric_limits<double>::infinity()), "null");
    std::string i;
    AppendInt(i, -2147483648LL);
    EXPECT_EQ(i, "-2147483648");
}

TEST(Numbers, EveryValueReadsBackExactlyThroughAJsonParser) {
    const std::vector<float> singles = {0.1f,    1.0f / 3,  -796.123f,    16777217.0f,
                                        FLT_MAX, FLT_MIN,   FLT_TRUE_MIN, 123456789.0f,
                                        -1e-7f,  0.999999f, 7.0e-39f,     3.4e38f};
    for (const float v : singles) {
        const std::string text = Single(v);
        const auto parsed = nlohmann::json::parse(text);
        ASSERT_TRUE(parsed.is_number()) << text;
        EXPECT_EQ(static_cast<float>(parsed.get<double>()), v) << text;
        EXPECT_LE(SignificantDigits(text), 9) << text;
    }
    const std::vector<double> doubles = {0.1,     1.0 / 3,       -0.42370000000000002,
                                         DBL_MAX, DBL_MIN,       4.9406564584124654e-324,
                                         1e21,    -123456.78901, 2.6 * (0.5 - 1e-9)};
    for (const double v : doubles) {
        const std::string text = Double(v);
        const auto parsed = nlohmann::json::parse(text);
        ASSERT_TRUE(parsed.is_number()) << text;
        EXPECT_EQ(parsed.get<double>(), v) << text;
        EXPECT_LE(SignificantDigits(text), 17) << text;
    }
}

TParseResult Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "fraymind-sim");
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, DefaultsRunOneGenerationAtFullSpeed) {
    const TParseResult r = Parse({});
    ASSERT_TRUE(r.Run) << r.Err;
    EXPECT_FALSE(r.Options.Seed);
    EXPECT_EQ(r.Options.Speed, 20);
    EXPECT_EQ(r.Options.ArenaWidth, 796);
    EXPECT_EQ(r.Options.ArenaHeight, 695);
    EXPECT_EQ(r.Options.GenerationLimit(), 1);
    EXPECT_FALSE(r.Options.Steps);
    EXPECT_TRUE(r.Options.TracePath.empty());
    EXPECT_TRUE(r.Options.StatsPath.empty());
}

TEST(Options, BoundsAreAcceptedInBothSpellings) {
    TParseResult r = Parse({"--seed", "4294967295", "--speed", "0", "--arena", "30x16384",
                            "--steps=9223372036854775807", "--trace", "t", "--stats=s"});
    ASSERT_TRUE(r.Run) << r.Err;
    EXPECT_EQ(r.Options.Seed, 4294967295u);
    EXPECT_EQ(r.Options.Speed, 0);
    EXPECT_EQ(r.Options.ArenaWidth, 30);
    EXPECT_EQ(r.Options.ArenaHeight, 16384);
    EXPECT_EQ(r.Options.Steps, std::numeric_limits<std::int64_t>::max());
    // A step limit alone sets no generation limit.
    EXPECT_FALSE(r.Options.GenerationLimit());
    EXPECT_EQ(r.Options.TracePath, "t");
    EXPECT_EQ(r.Options.StatsPath, "s");

    r = Parse({"--seed", "0", "--speed", "20", "--arena", "16384x30", "--generations", "2147483647",
               "--steps", "1"});
    ASSERT_TRUE(r.Run) << r.Err;
    EXPECT_EQ(r.Options.Seed, 0u);
    EXPECT_EQ(r.Options.Speed, 20);
    EXPECT_EQ(r.Options.GenerationLimit(), 2147483647);
    EXPECT_EQ(r.Options.Steps, 1);
}

TEST(Options, EveryFaultIsReportedAtOnce) {
    const TParseResult r = Parse({"--seed", "x", "--speed", "99", "--arena", "1x1"});
    EXPECT_FALSE(r.Run);
    EXPECT_EQ(r.ExitCode, ExitBadInput);
    EXPECT_NE(r.Err.find("--seed"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--speed"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--arena"), std::string::npos) << r.Err;
}

TEST(RunLength, GenerationsLastWholeFramesAndTheSmallerLimitWins) {
    // 400 steps a frame: 38 frames; 49: 307 frames; 1: exactly 15,000.
    EXPECT_EQ(TargetSteps(1, std::nullopt, 400, 0, 0, 0), 15200);
    EXPECT_EQ(TargetSteps(2, std::nullopt, 49, 0, 0, 0), 2 * 15043);
    EXPECT_EQ(TargetSteps(3, std::nullopt, 1, 0, 0, 0), 45000);
    EXPECT_EQ(TargetSteps(3, 1000, 400, 0, 0, 0), 1000);
    EXPECT_EQ(TargetSteps(std::nullopt, 77, 400, 0, 0, 0), 77);
    EXPECT_EQ(TargetSteps(std::nullopt, std::nullopt, 400, 0, 0, 0), std::nullopt);
    // Part way: one generation done, 800 steps into the second of three.
    EXPECT_EQ(TargetSteps(3, std::nullopt, 400, 1, 800, 16000), 16000 + 2 * 15200 - 800);
}

} // namespace
