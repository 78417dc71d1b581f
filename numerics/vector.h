// Plane vectors: a pair of floats and the pure functions the simulation uses on them.
#pragma once

#include <cmath>

namespace fraymind {

/// A two-component vector of 32-bit floats, in arena pixels (Y grows downwards).
struct Vec2 {
    float X = 0; ///< horizontal component
    float Y = 0; ///< vertical component
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Every function computes in double and rounds to float once, where the result is stored, so
// that results are the same on every build (see the determinism rules in the README). They
// are defined here so that the simulation's inner loop inlines them.

inline Vec2 Add(Vec2 a, Vec2 b) {
    return Vec2{static_cast<float>(double(a.X) + double(b.X)),
                static_cast<float>(double(a.Y) + double(b.Y))};
}

/// The vector from b to a.
inline Vec2 Sub(Vec2 a, Vec2 b) {
    return Vec2{static_cast<float>(double(a.X) - double(b.X)),
                static_cast<float>(double(a.Y) - double(b.Y))};
}

inline Vec2 Scale(Vec2 v, float s) {
    return Vec2{static_cast<float>(double(v.X) * double(s)),
                static_cast<float>(double(v.Y) * double(s))};
}

/// Both products and their sum in double; only the sum is rounded.
inline float Dot(Vec2 a, Vec2 b) {
    return static_cast<float>(double(a.X) * double(b.X) + double(a.Y) * double(b.Y));
}

inline float Length(Vec2 v) {
    return static_cast<float>(std::sqrt(double(v.X) * double(v.X) + double(v.Y) * double(v.Y)));
}

/// Normalize(v) for a caller that already holds length = Length(v): the same result without
/// taking the square root again.
inline Vec2 NormalizeByLength(Vec2 v, float length) {
    if (length == 0.0f || std::isnan(length)) return v;
    const float factor = static_cast<float>(1.0 / double(length));
    return Scale(v, factor);
}

/// v scaled to length 1 (within float rounding); v itself when its length is 0 or NaN.
inline Vec2 Normalize(Vec2 v) {
    return NormalizeByLength(v, Length(v));
}

/// A quarter turn: (1, 0) becomes (0, -1), (0, 1) becomes (1, 0).
inline Vec2 Perp(Vec2 v) {
    return Vec2{v.Y, -v.X};
}

} // namespace fraymind
