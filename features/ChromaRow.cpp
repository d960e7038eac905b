#include "features/ChromaRow.h"

#include "features/ChromaShare.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZV_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
// GCC 12 warns inside its own AVX-512 intrinsics (their "undefined" pass-through operands).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

void ScalarBins(const unsigned char* pixels, int n, const ChromaBinLayout& layout,
                std::uint16_t* bins) {
    const CChromaShareTable& shares = CChromaShareTable::Instance();
    for (int c = 0; c < n; ++c, pixels += 3) {
        const int green = pixels[1], red = pixels[2];
        const int sum = pixels[0] + green + red;
        bins[c] =
            static_cast<std::uint16_t>(((shares.Share(red, sum) >> layout.shift0) << layout.bits1) +
                                       (shares.Share(green, sum) >> layout.shift1));
    }
}

#ifdef ZV_HAVE_AVX2_KERNELS

// Spreads one channel of eight pixels into 32-bit lanes. Pixels 0..3 come from bytes 0..11 of
// the low load, pixels 4..7 from bytes 4..15 of the load 8 bytes further on, so no byte past
// the 24 of the eight pixels is read.
__attribute__((target("avx2,fma"))) __m256i ChannelMask(char k) {
    const char x = -1;
    return _mm256_setr_epi8(k, x, x, x, char(3 + k), x, x, x, char(6 + k), x, x, x, char(9 + k), x,
                            x, x, char(4 + k), x, x, x, char(7 + k), x, x, x, char(10 + k), x, x, x,
                            char(13 + k), x, x, x);
}

// Eight pixels at a time. The rounded share is floor((510 v + s) / 2s). The reciprocal of 2s
// comes from the approximate one (relative error at most 1.5 * 2^-12) refined by one Newton
// step to within 2.6e-7, so the product is within 8.2e-5 of the exact quotient (at most 256).
// A quotient that is not an integer lies at least 1/1530 = 6.5e-4 below the next integer;
// adding 3e-4 before truncating therefore lands on the floor exactly, integer quotients
// included.
__attribute__((target("avx2,fma"))) int Avx2Bins(const unsigned char* pixels, int n,
                                                 const ChromaBinLayout& layout,
                                                 std::uint16_t* bins) {
    const __m256i blueMask = ChannelMask(0);
    const __m256i greenMask = ChannelMask(1);
    const __m256i redMask = ChannelMask(2);
    const __m256i scale = _mm256_set1_epi32(510);
    const __m256i minDivisor = _mm256_set1_epi32(1);
    const __m256 bias = _mm256_set1_ps(3e-4f);
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m128i shift0 = _mm_cvtsi32_si128(layout.shift0);
    const __m128i bits1 = _mm_cvtsi32_si128(layout.bits1);
    const __m128i shift1 = _mm_cvtsi32_si128(layout.shift1);
    int c = 0;
    for (; c + 8 <= n; c += 8, pixels += 24) {
        const __m256i raw =
            _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8)));
        const __m256i blue = _mm256_shuffle_epi8(raw, blueMask);
        const __m256i green = _mm256_shuffle_epi8(raw, greenMask);
        const __m256i red = _mm256_shuffle_epi8(raw, redMask);
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(blue, green), red);
        // A black pixel has numerator 0; dividing by 1 keeps its shares 0.
        const __m256 divisor =
            _mm256_cvtepi32_ps(_mm256_max_epi32(_mm256_add_epi32(sum, sum), minDivisor));
        const __m256 estimate = _mm256_rcp_ps(divisor);
        const __m256 reciprocal = _mm256_mul_ps(estimate, _mm256_fnmadd_ps(divisor, estimate, two));
        const __m256 redNum =
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_mullo_epi32(red, scale), sum));
        const __m256 greenNum =
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_mullo_epi32(green, scale), sum));
        const __m256i redShare = _mm256_cvttps_epi32(_mm256_fmadd_ps(redNum, reciprocal, bias));
        const __m256i greenShare = _mm256_cvttps_epi32(_mm256_fmadd_ps(greenNum, reciprocal, bias));
        const __m256i bin =
            _mm256_add_epi32(_mm256_sll_epi32(_mm256_srl_epi32(redShare, shift0), bits1),
                             _mm256_srl_epi32(greenShare, shift1));
        // Indices stay below 2^16: pack the eight 32-bit lanes to 16 bits in order.
        const __m128i packed =
            _mm_packus_epi32(_mm256_castsi256_si128(bin), _mm256_extracti128_si256(bin, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bins + c), packed);
    }
    return c;
}

// Spreads one channel of sixteen pixels into 32-bit lanes: four 16-byte loads at byte offsets
// 0, 12, 24 and 32 hold four pixels each (the last at bytes 4..15), so nothing past the 48
// bytes of the sixteen pixels is read.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) __m512i WideChannelMask(char k) {
    const char x = -1;
    const __m128i head =
        _mm_setr_epi8(k, x, x, x, char(3 + k), x, x, x, char(6 + k), x, x, x, char(9 + k), x, x, x);
    const __m128i tail = _mm_setr_epi8(char(4 + k), x, x, x, char(7 + k), x, x, x, char(10 + k), x,
                                       x, x, char(13 + k), x, x, x);
    __m512i mask = _mm512_castsi128_si512(head);
    mask = _mm512_inserti32x4(mask, head, 1);
    mask = _mm512_inserti32x4(mask, head, 2);
    return _mm512_inserti32x4(mask, tail, 3);
}

// Sixteen pixels at a time, the arithmetic of Avx2Bins; the approximate reciprocal here is
// good to 2^-14, so the Newton step leaves even less error.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) int Avx512Bins(
    const unsigned char* pixels, int n, const ChromaBinLayout& layout, std::uint16_t* bins) {
    const __m512i blueMask = WideChannelMask(0);
    const __m512i greenMask = WideChannelMask(1);
    const __m512i redMask = WideChannelMask(2);
    const __m512i scale = _mm512_set1_epi32(510);
    const __m512i minDivisor = _mm512_set1_epi32(1);
    const __m512 bias = _mm512_set1_ps(3e-4f);
    const __m512 two = _mm512_set1_ps(2.0f);
    const __m128i shift0 = _mm_cvtsi32_si128(layout.shift0);
    const __m128i bits1 = _mm_cvtsi32_si128(layout.bits1);
    const __m128i shift1 = _mm_cvtsi32_si128(layout.shift1);
    int c = 0;
    for (; c + 16 <= n; c += 16, pixels += 48) {
        __m512i raw =
            _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
        raw = _mm512_inserti32x4(raw,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 12)), 1);
        raw = _mm512_inserti32x4(raw,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 24)), 2);
        raw = _mm512_inserti32x4(raw,
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 32)), 3);
        const __m512i blue = _mm512_shuffle_epi8(raw, blueMask);
        const __m512i green = _mm512_shuffle_epi8(raw, greenMask);
        const __m512i red = _mm512_shuffle_epi8(raw, redMask);
        const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(blue, green), red);
        const __m512 divisor =
            _mm512_cvtepi32_ps(_mm512_max_epi32(_mm512_add_epi32(sum, sum), minDivisor));
        const __m512 estimate = _mm512_rcp14_ps(divisor);
        const __m512 reciprocal = _mm512_mul_ps(estimate, _mm512_fnmadd_ps(divisor, estimate, two));
        const __m512 redNum =
            _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_mullo_epi32(red, scale), sum));
        const __m512 greenNum =
            _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_mullo_epi32(green, scale), sum));
        const __m512i redShare = _mm512_cvttps_epi32(_mm512_fmadd_ps(redNum, reciprocal, bias));
        const __m512i greenShare = _mm512_cvttps_epi32(_mm512_fmadd_ps(greenNum, reciprocal, bias));
        const __m512i bin =
            _mm512_add_epi32(_mm512_sll_epi32(_mm512_srl_epi32(redShare, shift0), bits1),
                             _mm512_srl_epi32(greenShare, shift1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + c), _mm512_cvtepi32_epi16(bin));
    }
    return c;
}

#endif

}  // namespace

void ChromaRowBins(const unsigned char* pixels, int n, const ChromaBinLayout& layout,
                   std::uint16_t* bins, SimdLevel level) {
    int done = 0;
#ifdef ZV_HAVE_AVX2_KERNELS
    if (level == SimdLevel::kAvx512) done = Avx512Bins(pixels, n, layout, bins);
    if (level >= SimdLevel::kAvx2)
        done += Avx2Bins(pixels + 3 * done, n - done, layout, bins + done);
#else
    (void)level;
#endif
    ScalarBins(pixels + 3 * done, n - done, layout, bins + done);
}
