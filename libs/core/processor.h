#pragma once

// Where `LOAM_AVX2` is defined, loops built for AVX2 (`[[gnu::target("avx2")]]`) can be compiled
// beside the baseline ones, and `processor_has_avx2` picks between them.
#if defined(__x86_64__)
#include <immintrin.h>
#define LOAM_AVX2 1
#endif

namespace loam {

#if defined(LOAM_AVX2)
// Whether this processor has AVX2 and the system keeps its registers across thread switches, which
// the compiler's check includes; asked once. Loops built for it are chosen with this where the
// baseline instruction set would be half as wide.
inline bool processor_has_avx2() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}
#endif

}  // namespace loam
