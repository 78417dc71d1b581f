#include "numerics/uVec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(VecTest, ArithmeticKeepsArgumentOrder) {
    const TVec a = Vec(5, -2);
    const TVec b = Vec(1.5f, 4);
    EXPECT_EQ(VecAdd(a, b), Vec(6.5f, 2));
    EXPECT_EQ(VecSub(a, b), Vec(3.5f, -6)); // from b to a
    EXPECT_EQ(VecSub(b, a), VecScale(VecSub(a, b), -1));
    EXPECT_EQ(VecScale(a, 0.5f), Vec(2.5f, -1));
    EXPECT_EQ(VecDot(a, b), -0.5f);
}

// Intermediate values are doubles; a float-only implementation fails each of these.
TEST(VecTest, ProductsAndSumsAreFormedInDoubleAndRoundedOnce) {
    // (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24 is a float, but the float product (1 + 2^-12)^2
    // would already have lost the 2^-24.
    const float e = std::ldexp(1.0f, -12);
    EXPECT_EQ(VecDot(Vec(1 + e, 1), Vec(1 + e, -1)), std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));

    // Squares of 1e30 overflow a float, not a double.
    EXPECT_FLOAT_EQ(VecLength(Vec(3e30f, 4e30f)), 5e30f);
    EXPECT_EQ(VecDot(Vec(1e30f, 1e30f), Vec(1e30f, -1e30f)), 0.0f);
    const TVec unit = VecNormalize(Vec(3e30f, 4e30f));
    EXPECT_FLOAT_EQ(unit.X, 0.6f);
    EXPECT_FLOAT_EQ(unit.Y, 0.8f);
}

TEST(VecTest, LengthAndNormalize) {
    EXPECT_EQ(VecLength(Vec(3, 4)), 5.0f);
    EXPECT_EQ(VecLength(Vec(-3, -4)), 5.0f);

    const TVec n = VecNormalize(Vec(3, 4));
    EXPECT_FLOAT_EQ(n.X, 0.6f);
    EXPECT_FLOAT_EQ(n.Y, 0.8f);
    EXPECT_EQ(VecNormalize(Vec(-7, 0)), Vec(-1, 0));
    EXPECT_EQ(VecNormalize(Vec(0, 0.25f)), Vec(0, 1));
}

TEST(VecTest, NormalizeLeavesZeroAndNanVectorsAsTheyAre) {
    const TVec zero = VecNormalize(Vec(0, 0));
    EXPECT_EQ(zero, Vec(0, 0));
    EXPECT_FALSE(std::isnan(zero.X) || std::isnan(zero.Y));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TVec notANumber = VecNormalize(Vec(nan, 2));
    EXPECT_TRUE(std::isnan(notANumber.X));
    EXPECT_EQ(notANumber.Y, 2.0f);
}

TEST(VecTest, PerpTurnsAQuarterTurnInOneSense) {
    EXPECT_EQ(VecPerp(Vec(1, 0)), Vec(0, -1));
    EXPECT_EQ(VecPerp(Vec(0, 1)), Vec(1, 0));
    for (const TVec v : {Vec(3, 4), Vec(-2.5f, 0.125f), Vec(1e-20f, -7e10f), Vec(0.1f, 0.7f)}) {
        SCOPED_TRACE(testing::Message() << "v = (" << v.X << ", " << v.Y << ")");
        EXPECT_EQ(VecPerp(VecPerp(v)), Vec(-v.X, -v.Y));
        EXPECT_EQ(VecDot(v, VecPerp(v)), 0.0f);
    }
}

} // namespace
