// Plane vectors: a pair of Singles and the pure functions the simulation uses on it.
#pragma once

#include <cmath>

/// A two-component vector of 32-bit floats, in arena pixels (Y grows downwards).
struct TVec {
    float X = 0; ///< horizontal component
    float Y = 0; ///< vertical component
    friend bool operator==(const TVec&, const TVec&) = default;
};

// Every function computes in double and rounds to float once, where the result is stored,
// so that results are the same on every build (see the determinism notes in the README).
// They are defined here so that the simulation's inner loop inlines them.
inline TVec Vec(float x, float y) {
    return TVec{x, y};
}

inline TVec VecAdd(TVec a, TVec b) {
    return TVec{static_cast<float>(double(a.X) + double(b.X)),
                static_cast<float>(double(a.Y) + double(b.Y))};
}

/// The vector from b to a.
inline TVec VecSub(TVec a, TVec b) {
    return TVec{static_cast<float>(double(a.X) - double(b.X)),
                static_cast<float>(double(a.Y) - double(b.Y))};
}

inline TVec VecScale(TVec v, float s) {
    return TVec{static_cast<float>(double(v.X) * double(s)),
                static_cast<float>(double(v.Y) * double(s))};
}

inline float VecDot(TVec a, TVec b) {
    return static_cast<float>(double(a.X) * double(b.X) + double(a.Y) * double(b.Y));
}

inline float VecLength(TVec v) {
    return static_cast<float>(std::sqrt(double(v.X) * double(v.X) + double(v.Y) * double(v.Y)));
}

/// VecNormalize(v) for a caller that already holds length = VecLength(v): the same result
/// without taking the square root again.
inline TVec VecNormalizeByLength(TVec v, float length) {
    if (length == 0.0f || std::isnan(length)) return v;
    const float factor = static_cast<float>(1.0 / double(length));
    return VecScale(v, factor);
}

/// v scaled to length 1 (within float rounding); v itself when its length is 0 or NaN.
inline TVec VecNormalize(TVec v) {
    return VecNormalizeByLength(v, VecLength(v));
}

/// A quarter turn: (1, 0) becomes (0, -1), (0, 1) becomes (1, 0).
inline TVec VecPerp(TVec v) {
    return TVec{v.Y, -v.X};
}
