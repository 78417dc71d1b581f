// An addition whose operands stay in the order written.
#pragma once

namespace fraymind {

/// sum + term with the sum as the first operand of the machine's addition. A compiler may
/// swap the operands of an addition (GCC does once a loop is unrolled, and in some builds in
/// a plain loop too); that changes nothing but which NaN comes out when both are NaN, since
/// x86 passes on the first operand's. Every sum of a network's neuron is made with this, so
/// that the network's outputs are the same bits in every build and every code path.
inline double AddInOrder(double sum, double term) {
#if defined(__x86_64__) && defined(__AVX__)
    double result;
    asm("vaddsd %2, %1, %0" : "=x"(result) : "x"(sum), "x"(term));
    return result;
#elif defined(__x86_64__)
    asm("addsd %1, %0" : "+x"(sum) : "x"(term));
    return sum;
#else
    return sum + term;
#endif
}

} // namespace fraymind
