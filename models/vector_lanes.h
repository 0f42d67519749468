// Vectors of doubles for the kernels of the least-squares testers (internal
// to models/). v8d fills one AVX-512 register, v4d one AVX register; on the
// baseline x86-64 target the kernels use v2d, one SSE2 register.
// Multiplication and addition stay separate operations, so every lane rounds
// as the scalar loop does: the AVX2 and SSE2 targets have no fused
// multiply-add, and the files whose kernels have an AVX-512 variant (which
// has it) are compiled with floating-point contraction off.
#pragma once

namespace CrossFunc {
namespace lanes_detail {

typedef double v8d __attribute__((vector_size(64)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v2d __attribute__((vector_size(16)));
// The same types for loads and stores at any double-aligned address.
typedef double v8du __attribute__((vector_size(64), aligned(8), may_alias));
typedef double v4du __attribute__((vector_size(32), aligned(8), may_alias));
typedef double v2du __attribute__((vector_size(16), aligned(8), may_alias));

template <class V>
struct lanes;
template <>
struct lanes<v8d> {
    static constexpr int W = 8;
    typedef v8du U;
};
template <>
struct lanes<v4d> {
    static constexpr int W = 4;
    typedef v4du U;
};
template <>
struct lanes<v2d> {
    static constexpr int W = 2;
    typedef v2du U;
};

// Vectors are passed by reference only (passing them by value would depend
// on the target's calling convention).
template <class V>
__attribute__((always_inline)) inline void load(V& v, const double* p) {
    v = *reinterpret_cast<const typename lanes<V>::U*>(p);
}
template <class V>
__attribute__((always_inline)) inline void store(double* p, const V& v) {
    *reinterpret_cast<typename lanes<V>::U*>(p) = v;
}

}  // namespace lanes_detail
}  // namespace CrossFunc
