/*
 * Turns gradients, or three neighbouring rows of grey pixels, into one orientation byte per column
 * and counts the columns whose squared gradient length exceeds a limit. EdgeRowCodes starts from
 * ready derivatives, SobelRowCodes works them out itself; both offer the row to the widest kernel
 * that level allows, then to a narrower one, and leave the rest to a scalar loop. A vector kernel
 * stops where a full block no longer fits and reports how far it came, so the next resumes there
 * and adds to the same edge count. Vector angles are approximate, so lanes near a rounding
 * boundary go to OrientationCode.
 */
#include "features/EdgeRow.h"

#include "features/EdgeCode.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Covers the AVX-512 kernels as well as the AVX2 ones. Where it stays undefined, both entry points
// ignore level and run the scalar loops alone.
#define ZV_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
// GCC 12 warns inside its own AVX-512 intrinsics (their "undefined" pass-through operands).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// 3 x 3 Sobel derivatives at column x, neighbours clamped to the row.
void SobelAt(const SobelRows& rows, int x, int& gx, int& gy) {
    // At x = 0 left is 0, and at x = width - 1 right is width - 1, so an end column stands in for
    // its missing neighbour. In a row of width 1 both are 0 and gx is 0.
    const int left = x > 0 ? x - 1 : 0, right = x + 1 < rows.width ? x + 1 : rows.width - 1;
    const unsigned char *a = rows.above, *m = rows.row, *b = rows.below;
    gx = (a[right] - a[left]) + 2 * (m[right] - m[left]) + (b[right] - b[left]);
    // Positive where the row below is brighter. With 255 below and 0 above it reaches 4 * 255 =
    // 1020, the largest size either derivative can have.
    gy = (b[left] + 2 * b[x] + b[right]) - (a[left] + 2 * a[x] + a[right]);
}

// Codes columns [x, end); codes[0] belongs to the starting x, not to column 0 of the row.
// SobelRowCodes needs it at the row's ends, where SobelAt clamps the neighbours.
int ScalarSobelCodes(const SobelRows& rows, int x, int end, int squareLimit, unsigned char* codes) {
    const CEdgeOrientationTable& table = CEdgeOrientationTable::Instance();
    int edges = 0;
    for (; x < end; ++x, ++codes) {
        int gx, gy;
        SobelAt(rows, x, gx, gy);
        // The comparison is strict: with a limit of 2500, the gradient (30, 40) sums to exactly
        // 2500 and is no edge. The vector kernels use the same greater-than test, which keeps the
        // levels in agreement.
        if (gx * gx + gy * gy > squareLimit) {
            *codes = static_cast<unsigned char>(table.Code(gx, gy));
            ++edges;
        } else {
            *codes = kNotEdgeCode;
        }
    }
    return edges;
}

int ScalarCodes(const short* dx, const short* dy, int n, int squareLimit, unsigned char* codes) {
    const CEdgeOrientationTable& table = CEdgeOrientationTable::Instance();
    int edges = 0;
    for (int c = 0; c < n; ++c) {
        const int gx = dx[c], gy = dy[c];
        if (gx * gx + gy * gy > squareLimit) {
            codes[c] = static_cast<unsigned char>(table.Code(gx, gy));
            ++edges;
        } else {
            codes[c] = kNotEdgeCode;
        }
    }
    return edges;
}

#ifdef ZV_HAVE_AVX2_KERNELS

// Eight gradients at a time. The angle comes from a float arctangent good to about 1e-5 degrees
// (one division, then a polynomial accurate to 2e-8 radians on [-1, 1]); the code
// 90 + trunc(a + 0.5) can only come out differently from the plain rule when a + 0.5 lies near
// an integer. Those lanes (within 1e-3) are returned in uncertain for the plain rule to decide.
__attribute__((target("avx2,fma"))) inline __m256i Avx2CodesOf8(__m256i gx, __m256i gy,
                                                                __m256i edge, int& uncertain) {
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 fx = _mm256_cvtepi32_ps(gx);
    const __m256 fy = _mm256_cvtepi32_ps(gy);
    // Flat (|gy| <= |gx|): atan(gy / gx). Steep: atan(gx / -gy) plus 90 degrees when that ratio
    // is negative, minus 90 when it is positive.
    const __m256 steep =
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_abs_epi32(gy), _mm256_abs_epi32(gx)));
    // Dividing the smaller component by the larger keeps |ratio| <= 1, the range the polynomial
    // holds for. The gradient (50, -100) is steep: 50 / 100 = 0.5 has the arctangent 26.57
    // degrees, and minus 90 that is -63.43, the same as atan(-100 / 50). A zero gradient gives 0 /
    // 0, a NaN, whose code the gx == 0 blend below replaces.
    const __m256 ratio = _mm256_div_ps(_mm256_blendv_ps(fy, fx, steep),
                                       _mm256_blendv_ps(fx, _mm256_xor_ps(fy, signBit), steep));
    // atan(r) = r (1 + a2 r^2 + ... + a16 r^16) on |r| <= 1.
    const __m256 z = _mm256_mul_ps(ratio, ratio);
    // Horner's rule in z, from the r^16 coefficient down to the constant 1; the remaining factor r
    // is applied in degrees. Avx512CodesOf16 repeats these constants. A change to them must keep
    // the error well below the 1e-3 margin of close, or wrong codes would pass as certain.
    __m256 poly = _mm256_fmadd_ps(_mm256_set1_ps(0.0028662257f), z, _mm256_set1_ps(-0.0161657367f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(0.0429096138f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(-0.0752896400f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(0.1065626393f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(-0.1420889944f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(0.1999355085f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(-0.3333314528f));
    poly = _mm256_fmadd_ps(poly, z, _mm256_set1_ps(1.0f));
    // The blend looks at the sign bit of ratio alone: negative picks 90, positive -90. The AND
    // with steep below clears this offset in flat lanes.
    const __m256 quarter = _mm256_blendv_ps(_mm256_set1_ps(-90.0f), _mm256_set1_ps(90.0f), ratio);
    const __m256 degrees =
        _mm256_fmadd_ps(_mm256_mul_ps(ratio, poly), _mm256_set1_ps(57.29577951307855f),
                        _mm256_and_ps(quarter, steep));
    const __m256 shifted = _mm256_add_ps(degrees, _mm256_set1_ps(0.5f));
    // The conversion truncates towards zero, as the plain rule does. An angle of -63.43 shifts to
    // -62.93, truncates to -62 and gives code 28; 45 degrees shifts to 45.5 and gives 135.
    // Rounding down instead would turn the 28 into 27.
    __m256i code = _mm256_add_epi32(_mm256_set1_epi32(90), _mm256_cvttps_epi32(shifted));
    // Measuring from the nearest integer, not the truncated one, catches values on both sides of a
    // boundary: 12.9995 and 13.0004 are both within 1e-3 of 13.
    const __m256 nearest = _mm256_round_ps(shifted, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 distance = _mm256_andnot_ps(signBit, _mm256_sub_ps(shifted, nearest));
    const __m256 close = _mm256_cmp_ps(distance, _mm256_set1_ps(1e-3f), _CMP_LT_OQ);

    // gx == 0: straight up (code 180) or down (code 1); the ratio has no sign to go by.
    const __m256i vertical = _mm256_cmpeq_epi32(gx, _mm256_setzero_si256());
    const __m256i upCode = _mm256_blendv_epi8(_mm256_set1_epi32(1), _mm256_set1_epi32(180),
                                              _mm256_cmpgt_epi32(gy, _mm256_setzero_si256()));
    code = _mm256_blendv_epi8(code, upCode, vertical);

    // Bit i stands for lane i. Non-edges are left out because their code is overwritten next, and
    // gx == 0 lanes because their code was just set exactly, so neither costs a scalar call.
    uncertain = _mm256_movemask_ps(_mm256_andnot_ps(
        _mm256_castsi256_ps(vertical), _mm256_and_ps(close, _mm256_castsi256_ps(edge))));
    return _mm256_blendv_epi8(_mm256_set1_epi32(kNotEdgeCode), code, edge);
}

// Codes of eight gradients into codes[0..7]; returns how many are edges. With skipFlat, a
// group without edges skips the angle work (worth it where edges are sparse).
__attribute__((target("avx2,fma"))) inline int Avx2StoreCodes(__m256i gx, __m256i gy, __m256i limit,
                                                              unsigned char* codes, bool skipFlat) {
    const __m256i squares =
        _mm256_add_epi32(_mm256_mullo_epi32(gx, gx), _mm256_mullo_epi32(gy, gy));
    const __m256i edge = _mm256_cmpgt_epi32(squares, limit);
    const int edgeBits = _mm256_movemask_ps(_mm256_castsi256_ps(edge));
    // The store writes just eight bytes, so nothing past codes[7] is touched. Avx2SobelCodes
    // passes false for skipFlat, having already tested its block of sixteen.
    if (skipFlat && edgeBits == 0) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(codes),
                         _mm_set1_epi8(static_cast<char>(kNotEdgeCode)));
        return 0;
    }
    int uncertain = 0;
    __m256i code = Avx2CodesOf8(gx, gy, edge, uncertain);
    if (uncertain != 0) {
        // The aligned stores and the load need 32-byte alignment. Lanes that are not flagged keep
        // their vector result.
        alignas(32) int lanes[8], x[8], y[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), code);
        _mm256_store_si256(reinterpret_cast<__m256i*>(x), gx);
        _mm256_store_si256(reinterpret_cast<__m256i*>(y), gy);
        for (int lane = 0; lane < 8; ++lane) {
            if (uncertain & (1 << lane)) lanes[lane] = OrientationCode(x[lane], y[lane]);
        }
        code = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    }
    // Splitting the register into halves first keeps the columns in order, since a 256-bit pack
    // would work within each 128-bit half. The codes fit a byte, so the saturating packs leave
    // them unchanged.
    const __m128i code16 =
        _mm_packus_epi32(_mm256_castsi256_si128(code), _mm256_extracti128_si256(code, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(codes), _mm_packus_epi16(code16, code16));
    return __builtin_popcount(static_cast<unsigned>(edgeBits));
}

// Returns how many gradients it has coded, a multiple of eight, and adds to edges without
// resetting it, so the count of an earlier kernel survives. With n = 21 it codes 16 and leaves 5.
__attribute__((target("avx2,fma"))) int Avx2Codes(const short* dx, const short* dy, int n,
                                                  int squareLimit, unsigned char* codes,
                                                  int& edges) {
    const __m256i limit = _mm256_set1_epi32(squareLimit);
    int c = 0;
    for (; c + 8 <= n; c += 8) {
        const __m256i gx =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dx + c)));
        const __m256i gy =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dy + c)));
        edges += Avx2StoreCodes(gx, gy, limit, codes + c, true);
    }
    return c;
}

// Reads exactly sixteen bytes and widens them to 16-bit lanes, since Sobel sums run from -1020 to
// 1020 and would not fit bytes.
__attribute__((target("avx2,fma"))) inline __m256i Avx2LoadWide(const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Sixteen columns at a time from x on, while x - 1 and x + 16 lie inside the row.
__attribute__((target("avx2,fma"))) int Avx2SobelCodes(const SobelRows& rows, int x, int end,
                                                       int squareLimit, unsigned char* codes,
                                                       int& edges) {
    const __m256i limit = _mm256_set1_epi32(squareLimit);
    const int start = x;
    // The load at x + 1 reaches column x + 16, so that column has to exist; the load at x - 1
    // needs x >= 1, which SobelRowCodes ensures. Unlike Avx2Codes, the function returns the next
    // column to code, not a count.
    for (; x + 16 <= end && x + 16 < rows.width; x += 16) {
        const __m256i aboveLeft = Avx2LoadWide(rows.above + x - 1),
                      aboveRight = Avx2LoadWide(rows.above + x + 1);
        const __m256i rowLeft = Avx2LoadWide(rows.row + x - 1),
                      rowRight = Avx2LoadWide(rows.row + x + 1);
        const __m256i belowLeft = Avx2LoadWide(rows.below + x - 1),
                      belowRight = Avx2LoadWide(rows.below + x + 1);
        const __m256i aboveMid = Avx2LoadWide(rows.above + x),
                      belowMid = Avx2LoadWide(rows.below + x);
        // gx = right - left with weights 1 2 1 down the rows; gy = below - above with 1 2 1 across.
        const __m256i rowDiff = _mm256_sub_epi16(rowRight, rowLeft);
        const __m256i gx =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(aboveRight, aboveLeft),
                                              _mm256_sub_epi16(belowRight, belowLeft)),
                             _mm256_add_epi16(rowDiff, rowDiff));
        const __m256i midDiff = _mm256_sub_epi16(belowMid, aboveMid);
        const __m256i gy =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_sub_epi16(belowLeft, aboveLeft),
                                              _mm256_sub_epi16(belowRight, aboveRight)),
                             _mm256_add_epi16(midDiff, midDiff));
        unsigned char* out = codes + (x - start);
        // Most blocks hold no edge: test all sixteen sums of squares at once (in a shuffled
        // order, which does not matter for "any") before working out codes.
        const __m256i low = _mm256_unpacklo_epi16(gx, gy), high = _mm256_unpackhi_epi16(gx, gy);
        const __m256i anyEdge =
            _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_madd_epi16(low, low), limit),
                            _mm256_cmpgt_epi32(_mm256_madd_epi16(high, high), limit));
        if (_mm256_testz_si256(anyEdge, anyEdge)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_set1_epi8(static_cast<char>(kNotEdgeCode)));
            continue;
        }
        // Both halves get the angle work even when just one holds an edge; the edge blend then
        // fills the other with kNotEdgeCode.
        edges +=
            Avx2StoreCodes(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(gx)),
                           _mm256_cvtepi16_epi32(_mm256_castsi256_si128(gy)), limit, out, false);
        edges += Avx2StoreCodes(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(gx, 1)),
                                _mm256_cvtepi16_epi32(_mm256_extracti128_si256(gy, 1)), limit,
                                out + 8, false);
    }
    return x;
}

// Compiles a function for these instruction sets whatever flags the file is built with. Such a
// function can run only on a CPU that has them, which the level checks in the entry points decide.
#define ZV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// Sixteen gradients at a time, the arithmetic of Avx2CodesOf8 with mask registers.
ZV_AVX512 inline __m512i Avx512CodesOf16(__m512i gx, __m512i gy, __mmask16 edge,
                                         __mmask16& uncertain) {
    const __m512 zero = _mm512_setzero_ps();
    const __m512 fx = _mm512_cvtepi32_ps(gx);
    const __m512 fy = _mm512_cvtepi32_ps(gy);
    const __mmask16 steep = _mm512_cmpgt_epi32_mask(_mm512_abs_epi32(gy), _mm512_abs_epi32(gx));
    const __m512 ratio = _mm512_div_ps(_mm512_mask_blend_ps(steep, fy, fx),
                                       _mm512_mask_blend_ps(steep, fx, _mm512_sub_ps(zero, fy)));
    const __m512 z = _mm512_mul_ps(ratio, ratio);
    __m512 poly = _mm512_fmadd_ps(_mm512_set1_ps(0.0028662257f), z, _mm512_set1_ps(-0.0161657367f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(0.0429096138f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(-0.0752896400f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(0.1065626393f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(-0.1420889944f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(0.1999355085f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(-0.3333314528f));
    poly = _mm512_fmadd_ps(poly, z, _mm512_set1_ps(1.0f));
    // A compare, unlike the sign-bit blend of the AVX2 version, does not take -0.0 for negative.
    // With gx = 0 and gy > 0 the ratio is -0.0 and the offset becomes -90, so it is the gx == 0
    // override below that gives code 180.
    const __mmask16 negative = _mm512_cmp_ps_mask(ratio, zero, _CMP_LT_OQ);
    const __m512 quarter = _mm512_maskz_mov_ps(
        steep, _mm512_mask_blend_ps(negative, _mm512_set1_ps(-90.0f), _mm512_set1_ps(90.0f)));
    const __m512 degrees =
        _mm512_fmadd_ps(_mm512_mul_ps(ratio, poly), _mm512_set1_ps(57.29577951307855f), quarter);
    const __m512 shifted = _mm512_add_ps(degrees, _mm512_set1_ps(0.5f));
    __m512i code = _mm512_add_epi32(_mm512_set1_epi32(90), _mm512_cvttps_epi32(shifted));
    const __m512 nearest =
        _mm512_roundscale_ps(shifted, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __mmask16 close = _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(shifted, nearest)),
                                               _mm512_set1_ps(1e-3f), _CMP_LT_OQ);

    // gx == 0: straight up (code 180) or down (code 1).
    const __mmask16 vertical = _mm512_cmpeq_epi32_mask(gx, _mm512_setzero_si512());
    const __mmask16 up = _mm512_cmpgt_epi32_mask(gy, _mm512_setzero_si512());
    code = _mm512_mask_blend_epi32(
        vertical, code, _mm512_mask_blend_epi32(up, _mm512_set1_epi32(1), _mm512_set1_epi32(180)));
    uncertain = static_cast<__mmask16>(close & edge & ~vertical);
    return _mm512_mask_blend_epi32(edge, _mm512_set1_epi32(kNotEdgeCode), code);
}

// Codes of sixteen gradients into codes[0..15]; returns how many are edges.
ZV_AVX512 inline int Avx512StoreCodes(__m512i gx, __m512i gy, __m512i limit, unsigned char* codes) {
    const __m512i squares =
        _mm512_add_epi32(_mm512_mullo_epi32(gx, gx), _mm512_mullo_epi32(gy, gy));
    const __mmask16 edge = _mm512_cmpgt_epi32_mask(squares, limit);
    __mmask16 uncertain = 0;
    // No early exit for groups without edges here: the angle work is done on each call, and the
    // edge mask alone turns flat lanes into kNotEdgeCode.
    __m512i code = Avx512CodesOf16(gx, gy, edge, uncertain);
    if (uncertain != 0) {
        alignas(64) int lanes[16], x[16], y[16];
        _mm512_store_si512(lanes, code);
        _mm512_store_si512(x, gx);
        _mm512_store_si512(y, gy);
        for (int lane = 0; lane < 16; ++lane) {
            if (uncertain & (1u << lane)) lanes[lane] = OrientationCode(x[lane], y[lane]);
        }
        code = _mm512_load_si512(lanes);
    }
    // Keeps the low byte of each lane, in column order, so the split and the two packs of the AVX2
    // version are not needed.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes), _mm512_cvtepi32_epi8(code));
    return __builtin_popcount(static_cast<unsigned>(edge));
}

ZV_AVX512 int Avx512Codes(const short* dx, const short* dy, int n, int squareLimit,
                          unsigned char* codes, int& edges) {
    const __m512i limit = _mm512_set1_epi32(squareLimit);
    int c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m512i gx =
            _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dx + c)));
        const __m512i gy =
            _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dy + c)));
        edges += Avx512StoreCodes(gx, gy, limit, codes + c);
    }
    return c;
}

ZV_AVX512 inline __m512i Avx512LoadWide(const unsigned char* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// Thirty-two columns at a time, as Avx2SobelCodes.
ZV_AVX512 int Avx512SobelCodes(const SobelRows& rows, int x, int end, int squareLimit,
                               unsigned char* codes, int& edges) {
    const __m512i limit = _mm512_set1_epi32(squareLimit);
    const int start = x;
    // The load at x + 1 ends at column x + 32, hence the strict test against the width. Up to 31
    // columns of the range, or 32 at the row's end, are left to the narrower kernels.
    for (; x + 32 <= end && x + 32 < rows.width; x += 32) {
        const __m512i aboveLeft = Avx512LoadWide(rows.above + x - 1),
                      aboveRight = Avx512LoadWide(rows.above + x + 1);
        const __m512i rowLeft = Avx512LoadWide(rows.row + x - 1),
                      rowRight = Avx512LoadWide(rows.row + x + 1);
        const __m512i belowLeft = Avx512LoadWide(rows.below + x - 1),
                      belowRight = Avx512LoadWide(rows.below + x + 1);
        const __m512i aboveMid = Avx512LoadWide(rows.above + x),
                      belowMid = Avx512LoadWide(rows.below + x);
        const __m512i rowDiff = _mm512_sub_epi16(rowRight, rowLeft);
        const __m512i gx =
            _mm512_add_epi16(_mm512_add_epi16(_mm512_sub_epi16(aboveRight, aboveLeft),
                                              _mm512_sub_epi16(belowRight, belowLeft)),
                             _mm512_add_epi16(rowDiff, rowDiff));
        const __m512i midDiff = _mm512_sub_epi16(belowMid, aboveMid);
        const __m512i gy =
            _mm512_add_epi16(_mm512_add_epi16(_mm512_sub_epi16(belowLeft, aboveLeft),
                                              _mm512_sub_epi16(belowRight, aboveRight)),
                             _mm512_add_epi16(midDiff, midDiff));
        unsigned char* out = codes + (x - start);
        const __m512i low = _mm512_unpacklo_epi16(gx, gy), high = _mm512_unpackhi_epi16(gx, gy);
        const __mmask16 anyEdge =
            static_cast<__mmask16>(_mm512_cmpgt_epi32_mask(_mm512_madd_epi16(low, low), limit) |
                                   _mm512_cmpgt_epi32_mask(_mm512_madd_epi16(high, high), limit));
        if (anyEdge == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_set1_epi8(static_cast<char>(kNotEdgeCode)));
            continue;
        }
        edges += Avx512StoreCodes(_mm512_cvtepi16_epi32(_mm512_castsi512_si256(gx)),
                                  _mm512_cvtepi16_epi32(_mm512_castsi512_si256(gy)), limit, out);
        edges += Avx512StoreCodes(_mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(gx, 1)),
                                  _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(gy, 1)), limit,
                                  out + 16);
    }
    return x;
}

#endif

}  // namespace

// With kAvx512 and n = 45, the first kernel codes 32 gradients, the AVX2 one 8 and the scalar loop
// the last 5. codes must have room for n bytes.
int EdgeRowCodes(const short* dx, const short* dy, int n, int squareLimit, unsigned char* codes,
                 SimdLevel level) {
    int done = 0, edges = 0;
#ifdef ZV_HAVE_AVX2_KERNELS
    if (level == SimdLevel::kAvx512) done = Avx512Codes(dx, dy, n, squareLimit, codes, edges);
    // Also runs after the AVX-512 pass, on what that left over. The result counts from the shifted
    // start, hence the addition.
    if (level >= SimdLevel::kAvx2)
        done += Avx2Codes(dx + done, dy + done, n - done, squareLimit, codes + done, edges);
#else
    (void)level;
#endif
    return edges + ScalarCodes(dx + done, dy + done, n - done, squareLimit, codes + done);
}

// For a whole row of width 64 at kAvx512, column 0 is scalar, 1 to 32 go to AVX-512, 33 to 48 to
// AVX2 and 49 to 63 to the scalar loop. The range must lie inside the row, since only the
// neighbours are clamped.
int SobelRowCodes(const SobelRows& rows, int x0, int n, int squareLimit, unsigned char* codes,
                  SimdLevel level) {
    const int end = x0 + n;
    int x = x0, edges = 0;
#ifdef ZV_HAVE_AVX2_KERNELS
    // Without the n > 0 test, an empty range at x0 = 0 would still write codes[0] and could count
    // an edge.
    if (level >= SimdLevel::kAvx2 && n > 0) {
        // The first column of the row has no left neighbour to load.
        if (x == 0) {
            edges += ScalarSobelCodes(rows, 0, 1, squareLimit, codes);
            x = 1;
        }
        if (level == SimdLevel::kAvx512)
            x = Avx512SobelCodes(rows, x, end, squareLimit, codes + (x - x0), edges);
        // x is a column of the row while codes begins at x0, hence the offset x - x0. The kernel
        // returns the column it stopped at, so x is replaced, not added to.
        x = Avx2SobelCodes(rows, x, end, squareLimit, codes + (x - x0), edges);
    }
#else
    (void)level;
#endif
    return edges + ScalarSobelCodes(rows, x, end, squareLimit, codes + (x - x0));
}
