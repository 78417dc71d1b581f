// e^x for the networks' activation: the C library's exp, to the bit, called where the library
// allows without the part of its entry point that only sets errno.
#pragma once

#include <cmath>

#if defined(FRAYMIND_GLIBC_EXP_FINITE)
// glibc's exp is its __exp_finite followed by a check that sets errno on overflow and
// underflow; the value returned is __exp_finite's. That symbol is kept for old programs only,
// under its version, so the reference names the version. The build links against it only
// after trying it (see numerics/CMakeLists.txt); elsewhere Exp is std::exp.
extern "C" double fraymind_glibc_exp_finite(double x) noexcept;
__asm__(".symver fraymind_glibc_exp_finite,__exp_finite@GLIBC_2.15");
#endif

namespace fraymind {

/// e^x, bit for bit what std::exp gives; errno is left alone.
inline double Exp(double x) {
#if defined(FRAYMIND_GLIBC_EXP_FINITE)
    return fraymind_glibc_exp_finite(x);
#else
    return std::exp(x);
#endif
}

/// Whether Exp skips the errno check of std::exp (otherwise it is std::exp itself).
constexpr bool ExpSkipsErrno() {
#if defined(FRAYMIND_GLIBC_EXP_FINITE)
    return true;
#else
    return false;
#endif
}

} // namespace fraymind
