// Keeps the simulation's scalar SSE code off the slow path of a dirty AVX state.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace vector_state_detail {
__attribute__((target("avx"))) inline void ZeroUpper() {
    _mm256_zeroupper();
}
} // namespace vector_state_detail
#endif

/// Clears the upper halves of the AVX registers where the processor has them.
///
/// Library code that uses AVX and returns without clearing them (some of what a GUI
/// toolkit runs does, at start-up or while drawing) leaves every later non-AVX SSE
/// instruction with a false dependency on those halves, which made the simulation ten
/// times slower. The simulation calls this at the start of each frame. It touches no value the
/// simulation holds, so results stay the same bit for bit.
inline void ClearVectorUpperState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx")) vector_state_detail::ZeroUpper();
#endif
}
