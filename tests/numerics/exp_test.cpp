#include "numerics/exp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace fraymind {
namespace {

/// The inputs where a change of function would show: signed zeros, infinities, NaNs of
/// either sign and several payloads, the smallest numbers, the edges of overflow and
/// underflow, and a spread over every exponent and sign.
std::vector<double> AwkwardInputs() {
    std::vector<double> xs = {0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::denorm_min(),
                              -std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(),
                              709.782712893384,
                              709.7827128933841,
                              -708.3964185322641,
                              -745.1332191019411,
                              -745.1332191019412,
                              1.0,
                              -1.0,
                              0.5,
                              1e-300};
    for (const std::uint64_t bits :
         {0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF8000000000123ull,
          0xFFF80000DEADBEEFull, 0x7FF0000000000001ull, 0xFFF4000000000000ull})
        xs.push_back(std::bit_cast<double>(bits));
    std::mt19937_64 bits(20240613);
    for (int i = 0; i < 200000; ++i)
        xs.push_back(std::bit_cast<double>(bits()));
    std::mt19937_64 near(7);
    std::uniform_real_distribution<double> range(-760.0, 720.0);
    for (int i = 0; i < 200000; ++i)
        xs.push_back(range(near));
    return xs;
}

// Whichever function Exp calls, it gives std::exp's bits for every input.
TEST(ExpTest, GivesStdExpBitForBit) {
    int differences = 0;
    for (const double x : AwkwardInputs()) {
        const std::uint64_t got = std::bit_cast<std::uint64_t>(Exp(x));
        const std::uint64_t want = std::bit_cast<std::uint64_t>(std::exp(x));
        if (got != want && ++differences <= 5)
            ADD_FAILURE() << std::hexfloat << "Exp(" << x << ") = " << Exp(x) << ", std::exp gives "
                          << std::exp(x);
    }
    EXPECT_EQ(differences, 0);
    RecordProperty("skips_errno", ExpSkipsErrno() ? "yes" : "no");
}

} // namespace
} // namespace fraymind
