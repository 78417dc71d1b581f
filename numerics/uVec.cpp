#include "numerics/uVec.h"

#include <cmath>

TVec Vec(float x, float y) { return TVec{x, y}; }

TVec VecAdd(TVec a, TVec b) {
    return TVec{static_cast<float>(double(a.X) + double(b.X)),
                static_cast<float>(double(a.Y) + double(b.Y))};
}

TVec VecSub(TVec a, TVec b) {
    return TVec{static_cast<float>(double(a.X) - double(b.X)),
                static_cast<float>(double(a.Y) - double(b.Y))};
}

TVec VecScale(TVec v, float s) {
    return TVec{static_cast<float>(double(v.X) * double(s)),
                static_cast<float>(double(v.Y) * double(s))};
}

float VecDot(TVec a, TVec b) {
    return static_cast<float>(double(a.X) * double(b.X) + double(a.Y) * double(b.Y));
}

float VecLength(TVec v) {
    return static_cast<float>(std::sqrt(double(v.X) * double(v.X) + double(v.Y) * double(v.Y)));
}

TVec VecNormalize(TVec v) {
    const float length = VecLength(v);
    if (length == 0.0f || std::isnan(length)) return v;
    const float factor = static_cast<float>(1.0 / double(length));
    return VecScale(v, factor);
}

TVec VecPerp(TVec v) { return TVec{v.Y, -v.X}; }
