// Plane vectors: a pair of Singles and the pure functions the simulation uses on it.
#pragma once

/// A two-component vector of 32-bit floats, in arena pixels (Y grows downwards).
struct TVec {
    float X = 0; ///< horizontal component
    float Y = 0; ///< vertical component
    friend bool operator==(const TVec&, const TVec&) = default;
};

// Every function computes in double and rounds to float once, where the result is stored,
// so that results are the same on every build (see the determinism notes in the README).
TVec Vec(float x, float y);
TVec VecAdd(TVec a, TVec b);
/// The vector from b to a.
TVec VecSub(TVec a, TVec b);
TVec VecScale(TVec v, float s);
float VecDot(TVec a, TVec b);
float VecLength(TVec v);
/// v scaled to length 1 (within float rounding); v itself when its length is 0 or NaN.
TVec VecNormalize(TVec v);
/// A quarter turn: (1, 0) becomes (0, -1), (0, 1) becomes (1, 0).
TVec VecPerp(TVec v);
