#pragma once

// Marks a hot, vectorisable loop function for an extra AVX2 build, chosen once
// at load time on processors that have it; others run the baseline SSE2 build.
// AVX2 alone brings no fused multiply-add, so both builds compute identical
// results, only on wider lanes. VELMORA_NO_VECTOR_CLONES builds the baseline alone.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(__AVX2__) && ! defined(VELMORA_NO_VECTOR_CLONES)
    #define VELMORA_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
    #define VELMORA_VECTOR_CLONES
#endif
