// BT.709 with Kr = 0.2126 and Kb = 0.0722, scaled to limited range (luma
// 16-235, chroma 16-240) in 15-bit fixed point, rounded to nearest:
//   Y  = 16  + ( 5983 R + 20127 G +  2032 B) / 2^15
//   Cb = 128 + (-3298 R - 11094 G + 14392 B) / 2^15
//   Cr = 128 + (14392 R - 13072 G -  1320 B) / 2^15
// Each chroma row sums to zero, so every grey has Cb = Cr = 128. The chroma
// takes the sum of a 2 x 2 block and divides by 2^17 in one step.
//
// On x86-64 eight pixels go at a time in SSE2 (part of every x86-64 CPU);
// the products and sums are the same integers as in the plain loop, which
// does the rest of each row and every pixel elsewhere.
#include "ColourConversion.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int Shift = 15;
constexpr int16_t YR = 5983, YG = 20127, YB = 2032;
constexpr int16_t UR = -3298, UG = -11094, UB = 14392;
constexpr int16_t VR = 14392, VG = -13072, VB = -1320;
constexpr int32_t LumaBias = (16 << Shift) + (1 << (Shift - 1));
constexpr int32_t ChromaBias = (128 << (Shift + 2)) + (1 << (Shift + 1));

inline uint8_t LumaOf(const uint8_t* bgra)
{
    const int32_t sum = YB * bgra[0] + YG * bgra[1] + YR * bgra[2] + LumaBias;
    return static_cast<uint8_t>(sum >> Shift);
}

// b, g, r: sums over a 2 x 2 block.
inline uint8_t ChromaOf(int16_t cr, int16_t cg, int16_t cb, int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint8_t>((cr * r + cg * g + cb * b + ChromaBias) >> (Shift + 2));
}

void LumaRowPlain(const uint8_t* row, uint8_t* y, int32_t from, int32_t width)
{
    for (int32_t x = from; x < width; ++x)
        y[x] = LumaOf(row + 4 * x);
}

void ChromaRowPlain(const uint8_t* upper, const uint8_t* lower, uint8_t* u, uint8_t* v, int32_t from,
                    int32_t width)
{
    for (int32_t x = from; x < width; x += 2) {
        const uint8_t* p = upper + 4 * x;
        const uint8_t* q = lower + 4 * x;
        const int32_t b = p[0] + p[4] + q[0] + q[4];
        const int32_t g = p[1] + p[5] + q[1] + q[5];
        const int32_t r = p[2] + p[6] + q[2] + q[6];
        u[x / 2] = ChromaOf(UR, UG, UB, r, g, b);
        v[x / 2] = ChromaOf(VR, VG, VB, r, g, b);
    }
}

#if defined(__SSE2__)

// The weighted sums of four pixels (or blocks) given as two registers of
// 16-bit B, G, R, A lanes, two pixels each: madd leaves B*cb + G*cg and
// R*cr + A*0 side by side, and the shuffles add each pair.
inline __m128i WeightedSums(__m128i first, __m128i second, __m128i weights)
{
    const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(first, weights));
    const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(second, weights));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

int32_t LumaRowVector(const uint8_t* row, uint8_t* y, int32_t width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi16(YB, YG, YR, 0, YB, YG, YR, 0);
    const __m128i bias = _mm_set1_epi32(LumaBias);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
        const __m128i s0 = WeightedSums(_mm_unpacklo_epi8(p0, zero), _mm_unpackhi_epi8(p0, zero), weights);
        const __m128i s1 = WeightedSums(_mm_unpacklo_epi8(p1, zero), _mm_unpackhi_epi8(p1, zero), weights);
        const __m128i y0 = _mm_srai_epi32(_mm_add_epi32(s0, bias), Shift);
        const __m128i y1 = _mm_srai_epi32(_mm_add_epi32(s1, bias), Shift);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(y0, y1), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + x), packed);
    }
    return x;
}

// Four pixels of the upper and the lower row as two 2 x 2 block sums,
// 16-bit B, G, R, A lanes for each block.
inline __m128i BlockSums(const uint8_t* upper, const uint8_t* lower)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(c, zero));   // pixels 0, 1
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(c, zero));  // pixels 2, 3
    return _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
}

int32_t ChromaRowVector(const uint8_t* upper, const uint8_t* lower, uint8_t* u, uint8_t* v, int32_t width)
{
    const __m128i uWeights = _mm_setr_epi16(UB, UG, UR, 0, UB, UG, UR, 0);
    const __m128i vWeights = _mm_setr_epi16(VB, VG, VR, 0, VB, VG, VR, 0);
    const __m128i bias = _mm_set1_epi32(ChromaBias);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i blocks01 = BlockSums(upper + 4 * x, lower + 4 * x);
        const __m128i blocks23 = BlockSums(upper + 4 * x + 16, lower + 4 * x + 16);
        const __m128i cb = _mm_srai_epi32(_mm_add_epi32(WeightedSums(blocks01, blocks23, uWeights), bias), Shift + 2);
        const __m128i cr = _mm_srai_epi32(_mm_add_epi32(WeightedSums(blocks01, blocks23, vWeights), bias), Shift + 2);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(cb, cr), _mm_setzero_si128());
        const int32_t cbBytes = _mm_cvtsi128_si32(packed);
        const int32_t crBytes = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
        std::memcpy(u + x / 2, &cbBytes, 4);
        std::memcpy(v + x / 2, &crBytes, 4);
    }
    return x;
}

#else

int32_t LumaRowVector(const uint8_t*, uint8_t*, int32_t)
{
    return 0;
}

int32_t ChromaRowVector(const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int32_t)
{
    return 0;
}

#endif

} // namespace

void ConvertBgraToYuv420(const uint8_t* top, ptrdiff_t stride, int32_t width, int32_t height,
                         const Yuv420Planes& out)
{
    for (int32_t row = 0; row + 1 < height; row += 2) {
        const uint8_t* upper = top + stride * row;
        const uint8_t* lower = upper + stride;
        uint8_t* yUpper = out.y + out.yStride * row;
        uint8_t* yLower = yUpper + out.yStride;
        uint8_t* u = out.u + out.uStride * (row / 2);
        uint8_t* v = out.v + out.vStride * (row / 2);
        LumaRowPlain(upper, yUpper, LumaRowVector(upper, yUpper, width), width);
        LumaRowPlain(lower, yLower, LumaRowVector(lower, yLower, width), width);
        ChromaRowPlain(upper, lower, u, v, ChromaRowVector(upper, lower, u, v, width), width);
    }
}
