#include "numerics/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fraymind {
namespace {

TEST(VectorTest, ArithmeticKeepsArgumentOrder) {
    const Vec2 a{5, -2};
    const Vec2 b{1.5f, 4};
    EXPECT_EQ(Add(a, b), (Vec2{6.5f, 2}));
    EXPECT_EQ(Sub(a, b), (Vec2{3.5f, -6})); // from b to a
    EXPECT_EQ(Sub(b, a), Scale(Sub(a, b), -1));
    EXPECT_EQ(Scale(a, 0.5f), (Vec2{2.5f, -1}));
    EXPECT_EQ(Dot(a, b), -0.5f);
}

// Intermediate values are doubles; a float-only implementation fails each of these.
TEST(VectorTest, ProductsAndSumsAreFormedInDoubleAndRoundedOnce) {
    // (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24 is a float, but the float product (1 + 2^-12)^2
    // would already have lost the 2^-24.
    const float e = std::ldexp(1.0f, -12);
    EXPECT_EQ(Dot(Vec2{1 + e, 1}, Vec2{1 + e, -1}), std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));

    // Squares of 1e30 overflow a float, not a double.
    EXPECT_FLOAT_EQ(Length(Vec2{3e30f, 4e30f}), 5e30f);
    EXPECT_EQ(Dot(Vec2{1e30f, 1e30f}, Vec2{1e30f, -1e30f}), 0.0f);
    const Vec2 unit = Normalize(Vec2{3e30f, 4e30f});
    EXPECT_FLOAT_EQ(unit.X, 0.6f);
    EXPECT_FLOAT_EQ(unit.Y, 0.8f);
}

TEST(VectorTest, LengthAndNormalize) {
    EXPECT_EQ(Length(Vec2{3, 4}), 5.0f);
    EXPECT_EQ(Length(Vec2{-3, -4}), 5.0f);

    const Vec2 n = Normalize(Vec2{3, 4});
    EXPECT_FLOAT_EQ(n.X, 0.6f);
    EXPECT_FLOAT_EQ(n.Y, 0.8f);
    EXPECT_EQ(Normalize(Vec2{-7, 0}), (Vec2{-1, 0}));
    EXPECT_EQ(Normalize(Vec2{0, 0.25f}), (Vec2{0, 1}));
}

TEST(VectorTest, NormalizeLeavesZeroAndNanVectorsAsTheyAre) {
    const Vec2 zero = Normalize(Vec2{0, 0});
    EXPECT_EQ(zero, (Vec2{0, 0}));
    EXPECT_FALSE(std::isnan(zero.X) || std::isnan(zero.Y));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec2 notANumber = Normalize(Vec2{nan, 2});
    EXPECT_TRUE(std::isnan(notANumber.X));
    EXPECT_EQ(notANumber.Y, 2.0f);
}

// The caller's length is taken as it is, not worked out again; 0 and NaN leave v alone.
TEST(VectorTest, NormalizeByLengthDividesByTheGivenLength) {
    EXPECT_EQ(NormalizeByLength(Vec2{3, 4}, 2), (Vec2{1.5f, 2}));
    EXPECT_EQ(NormalizeByLength(Vec2{3, 4}, 0), (Vec2{3, 4}));
    EXPECT_EQ(NormalizeByLength(Vec2{3, 4}, std::numeric_limits<float>::quiet_NaN()), (Vec2{3, 4}));
}

TEST(VectorTest, PerpTurnsAQuarterTurnInOneSense) {
    EXPECT_EQ(Perp(Vec2{1, 0}), (Vec2{0, -1}));
    EXPECT_EQ(Perp(Vec2{0, 1}), (Vec2{1, 0}));
    for (const Vec2 v : {Vec2{3, 4}, Vec2{-2.5f, 0.125f}, Vec2{1e-20f, -7e10f}, Vec2{0.1f, 0.7f}}) {
        SCOPED_TRACE(testing::Message() << "v = (" << v.X << ", " << v.Y << ")");
        EXPECT_EQ(Perp(Perp(v)), (Vec2{-v.X, -v.Y}));
        EXPECT_EQ(Dot(v, Perp(v)), 0.0f);
    }
}

} // namespace
} // namespace fraymind
