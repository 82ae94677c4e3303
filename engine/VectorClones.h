#pragma once

// Marks a hot, vectorisable loop function for extra AVX-512 (x86-64-v4) and
// AVX2 builds, the widest the processor has chosen once at load time; others
// run the baseline SSE2 build. Multiply-adds are never fused (-ffp-contract=off),
// so all builds compute identical results, only on wider lanes.
// VELMORA_NO_VECTOR_CLONES builds the baseline alone.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__AVX2__) && ! defined(VELMORA_NO_VECTOR_CLONES)
    #define VELMORA_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "avx2", "default")))
#else
    #define VELMORA_VECTOR_CLONES
#endif
