// Compositing a raster that is turned (or sheared) onto an image, filtered
// bilinearly. Art of this volume is flat colour with bold outlines, so most
// target pixels sample four equal source pixels (inside a fill) or four
// transparent ones (around the art): those take no arithmetic, and only the
// edges are blended. Each target pixel's result depends on its own position
// only, never on which part of the target is drawn, so a picture drawn in
// pieces is the picture drawn whole.

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "stage/render/Raster.h"

namespace stage::render {

namespace {

// Fixed point with 16 fraction bits; weights of 6 bits (a sixty-fourth of a
// pixel, finer than the eye can see, and small enough that a pixel times a
// weight, and the sum of two, fits in 16 bits).
constexpr int Shift = 16;
constexpr double One = 1 << Shift;
constexpr int WeightBits = 6;
constexpr std::uint32_t WeightOne = 1u << WeightBits;
// Coordinates beyond this (in pixels) are not composited here.
constexpr double Limit = 1 << 14;

// The four channels of a pixel spread over 16-bit lanes.
inline std::uint64_t spread(std::uint32_t p) {
    std::uint64_t v = p;
    return (v & 0xFF) | ((v & 0xFF00) << 8) | ((v & 0xFF0000) << 16) | ((v & 0xFF000000) << 24);
}

inline std::uint32_t gather(std::uint64_t v) {
    return static_cast<std::uint32_t>((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000) |
                                      ((v >> 24) & 0xFF000000));
}

constexpr std::uint64_t LaneMask = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t LaneHalf = 0x0080008000800080ull;

// Each lane times k (0..255), divided by 255 with rounding.
inline std::uint64_t scaleLanes(std::uint64_t lanes, std::uint32_t k) {
    std::uint64_t t = lanes * k + LaneHalf;
    return ((t + ((t >> 8) & LaneMask)) >> 8) & LaneMask;
}

inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24;
    if (sa == 0xFF) return src;
    if (sa == 0) return dst;
    return src + gather(scaleLanes(spread(dst), 0xFF - sa));
}

struct Source {
    const unsigned char* data;
    int width, height, stride;
    const BlockMap* blocks = nullptr;
    // The pixel at (x, y), transparent outside the image when `Checked`.
    template <bool Checked>
    std::uint32_t at(int x, int y) const {
        if (Checked && (static_cast<unsigned>(x) >= static_cast<unsigned>(width) ||
                        static_cast<unsigned>(y) >= static_cast<unsigned>(height)))
            return 0;
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    }
};

// The bilinear blend of four source pixels by 6-bit weights, channel by
// channel: across each row exactly (in 64ths), down between the rows rounded
// to 64ths, then rounded to a byte. Every path computes these integers.
[[gnu::noinline]] std::uint32_t blend(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01,
                                      std::uint32_t p11, std::uint32_t wx, std::uint32_t wy) {
    const int x = static_cast<int>(wx), y = static_cast<int>(wy), one = static_cast<int>(WeightOne);
    std::uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const auto channel = [k](std::uint32_t p) { return static_cast<int>((p >> k) & 0xFF); };
        const int top = channel(p00) * (one - x) + channel(p10) * x;
        const int bottom = channel(p01) * (one - x) + channel(p11) * x;
        const int v = top + (((bottom - top) * y + one / 2) >> WeightBits);
        out |= static_cast<std::uint32_t>((v + one / 2) >> WeightBits) << k;
    }
    return out;
}

// The bilinear sample at fixed-point source coordinates of a pixel centre;
// unchecked only where all four source pixels lie inside the image.
template <bool Checked>
inline std::uint32_t sample(const Source& s, std::int64_t fx, std::int64_t fy) {
    // Pixel centres lie at half coordinates.
    fx -= 1 << (Shift - 1);
    fy -= 1 << (Shift - 1);
    const int x = static_cast<int>(fx >> Shift), y = static_cast<int>(fy >> Shift);
    std::uint32_t p00, p10, p01, p11;
    if (Checked) {
        p00 = s.at<true>(x, y), p10 = s.at<true>(x + 1, y);
        p01 = s.at<true>(x, y + 1), p11 = s.at<true>(x + 1, y + 1);
    } else {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(s.data + static_cast<std::ptrdiff_t>(y) * s.stride);
        const auto* next =
            reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(row) + s.stride);
        p00 = row[x], p10 = row[x + 1], p01 = next[x], p11 = next[x + 1];
    }
    if (((p00 ^ p10) | (p00 ^ p01) | (p00 ^ p11)) == 0) return p00;
    return blend(p00, p10, p01, p11, static_cast<std::uint32_t>(fx >> (Shift - WeightBits)) & (WeightOne - 1),
                 static_cast<std::uint32_t>(fy >> (Shift - WeightBits)) & (WeightOne - 1));
}

// Along one source axis, the sample coordinate of target pixel px on the
// row whose centre is at uy is about c0 + dc * uy + k * px. For each row, the
// pixels px (as half-open ranges) whose coordinates lie within the image and
// its margins (outer) or surely inside it (inner), from real arithmetic
// linear in uy: the margins cover the rounding of the fixed-point coordinates.
struct Axis {
    bool flat;  // k is (near) zero: a row is inside or outside as a whole
    double c0, dc;
    double lo[2], hi[2];    // the limits of the coordinate: outer, inner
    double from[2], to[2];  // where k is not zero: the ranges at uy = 0...
    double slope = 0;       // ...and their change per unit of uy
    Axis(double c0, double dc, double k, double size, double margin)
        : flat(std::abs(k) < 1e-12), c0(c0), dc(dc) {
        lo[0] = -1 - margin, hi[0] = size + margin;
        lo[1] = margin, hi[1] = size - 1 - margin;
        if (flat) return;
        const double rk = 1 / k;
        slope = -dc * rk;
        for (int i = 0; i < 2; ++i) {
            const double t1 = (lo[i] - c0) * rk, t2 = (hi[i] - c0) * rk;
            from[i] = std::min(t1, t2), to[i] = std::max(t1, t2);
        }
    }
    void of(double uy, int i, double& f, double& t) const {
        if (flat) {
            const double c = c0 + dc * uy;
            const bool in = c >= lo[i] && c < hi[i];
            f = in ? -Limit * 2 : 0, t = in ? Limit * 2 : 0;
            return;
        }
        const double shift = slope * uy;
        f = from[i] + shift, t = to[i] + shift;
    }
};

// Whole pixels of [x0, x1) from a real coordinate, rounded down or up.
struct PixelRange {
    int x0, x1;
    int down(double v) const {
        const double c = std::clamp(v, double(x0) - 1, double(x1) + 1);
        const int t = static_cast<int>(c);
        return t - (double(t) > c);
    }
    int up(double v) const {
        const double c = std::clamp(v, double(x0) - 1, double(x1) + 1);
        const int t = static_cast<int>(c);
        return t + (double(t) < c);
    }
    int cut(int v) const { return std::clamp(v, x0, x1); }
};

struct Span {
    int from = 0, to = 0;
};

// One row: the pixels of [x0, x1) whose samples may touch the image (outer),
// and those whose four source pixels surely lie inside it (inner).
struct RowSpans {
    Axis x, y;
    PixelRange range;
    void of(double uy, Span& outer, Span& inner) const {
        double ofx, otx, ofy, oty, ifx, itx, ify, ity;
        x.of(uy, 0, ofx, otx);
        y.of(uy, 0, ofy, oty);
        x.of(uy, 1, ifx, itx);
        y.of(uy, 1, ify, ity);
        outer.from = range.cut(range.down(std::max(ofx, ofy)) - 1);
        outer.to = range.cut(range.up(std::min(otx, oty)) + 1);
        if (outer.to < outer.from) outer.to = outer.from;
        inner.from = range.cut(range.up(std::max(ifx, ify)));
        inner.to = range.cut(range.down(std::min(itx, ity)));
        inner.from = std::clamp(inner.from, outer.from, outer.to);
        inner.to = std::clamp(inner.to, inner.from, outer.to);
    }
    // The inner span alone (all that is drawn of an image with a clear border).
    void innerOf(double uy, Span& inner) const {
        double ifx, itx, ify, ity;
        x.of(uy, 1, ifx, itx);
        y.of(uy, 1, ify, ity);
        inner.from = range.cut(range.up(std::max(ifx, ify)));
        inner.to = std::max(inner.from, range.cut(range.down(std::min(itx, ity))));
    }
};

template <bool Checked>
[[gnu::noinline]] void compositeRun(const Source& src, std::uint32_t* row, int from, int to, int ox,
                                    std::int64_t rowX, std::int64_t rowY, std::int64_t ax, std::int64_t bx,
                                    std::uint32_t alpha255) {
    std::int64_t fx = rowX + ax * (from - ox), fy = rowY + bx * (from - ox);
    if (alpha255 == 255) {
        for (int px = from; px < to; ++px, fx += ax, fy += bx) {
            const std::uint32_t s = sample<Checked>(src, fx, fy);
            if (s >= 0xFF000000u)
                row[px] = s;
            else if (s != 0)
                row[px] = over(s, row[px]);
        }
        return;
    }
    for (int px = from; px < to; ++px, fx += ax, fy += bx) {
        std::uint32_t s = sample<Checked>(src, fx, fy);
        if (s == 0) continue;
        row[px] = over(gather(scaleLanes(spread(s), alpha255)), row[px]);
    }
}

#if defined(__SSE2__)
// The unchecked run four pixels at a time, with the arithmetic of the scalar
// path lane for lane (so that a pixel comes out the same whichever path
// draws it); the few pixels left over go the scalar way.
[[gnu::noinline]] void compositeRunWide(const Source& src, std::uint32_t* row, int from, int to, int ox,
                                        std::int64_t rowX, std::int64_t rowY, std::int64_t ax,
                                        std::int64_t bx, std::uint32_t alpha255) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(alpha255));
    // Each 16-bit lane times k (lanes of 0..255), divided by 255 with rounding.
    const auto scale = [&](__m128i lanes, __m128i k) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(lanes, k), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    // Four pixels' weights as 16-bit lanes, each repeated over its four
    // channels: pixels 0 and 1 in `lo`, 2 and 3 in `hi`.
    const auto spreadWeights = [](const int* w, __m128i& lo, __m128i& hi) {
        const __m128i four = _mm_set_epi32(w[3], w[2], w[1], w[0]);
        const __m128i pairs = _mm_packs_epi32(four, four);         // w0 w1 w2 w3 w0 w1 w2 w3
        const __m128i doubled = _mm_unpacklo_epi16(pairs, pairs);  // w0 w0 w1 w1 w2 w2 w3 w3
        lo = _mm_unpacklo_epi32(doubled, doubled);
        hi = _mm_unpackhi_epi32(doubled, doubled);
    };
    // Across a row: p * (64 - w) + q * w as p * 64 + (q - p) * w, the same
    // integers with one multiplication fewer.
    const auto across = [&](__m128i p, __m128i q, __m128i w) {
        return _mm_add_epi16(_mm_slli_epi16(p, WeightBits), _mm_mullo_epi16(_mm_sub_epi16(q, p), w));
    };
    const __m128i halfWeight = _mm_set1_epi32(static_cast<int>(WeightOne / 2));
    // Down between rows, for one pixel's four channels (32-bit lanes): `pair`
    // holds 64 - w and w; then to a byte.
    const auto down = [&](__m128i topAndBottom, int w) {
        const __m128i pair = _mm_set1_epi32(
            static_cast<int>((WeightOne - static_cast<unsigned>(w)) | (static_cast<unsigned>(w) << 16)));
        const __m128i v =
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(topAndBottom, pair), halfWeight), WeightBits);
        return _mm_srai_epi32(_mm_add_epi32(v, halfWeight), WeightBits);
    };
    // Composites four samples onto the row at px.
    const auto store = [&](__m128i s, int at) {
        if (alpha255 != 255)
            s = _mm_packus_epi16(scale(_mm_unpacklo_epi8(s, zero), alpha),
                                 scale(_mm_unpackhi_epi8(s, zero), alpha));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) return;
        auto* out = reinterpret_cast<__m128i*>(row + at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(out, s);
            return;
        }
        const __m128i dst = _mm_loadu_si128(out);
        const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        const auto alphaOf = [](__m128i lanes) {
            return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
        };
        const __m128i lo =
            _mm_add_epi16(sLo, scale(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(full, alphaOf(sLo))));
        const __m128i hi =
            _mm_add_epi16(sHi, scale(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(full, alphaOf(sHi))));
        _mm_storeu_si128(out, _mm_packus_epi16(lo, hi));
    };
    std::int64_t fx = rowX + ax * (from - ox) - (1 << (Shift - 1));
    std::int64_t fy = rowY + bx * (from - ox) - (1 << (Shift - 1));
    int px = from;
    for (; px + 4 <= to; px += 4) {
        if (src.blocks) {
            // Samples in empty blocks are transparent, in flat ones their top left pixel.
            int kinds = 0;
            std::int64_t gx = fx, gy = fy;
            for (int k = 0; k < 4; ++k, gx += ax, gy += bx)
                kinds |= src.blocks->kinds[static_cast<std::size_t>(
                    (static_cast<int>(gy >> Shift) >> BlockMap::Shift) * src.blocks->columns +
                    (static_cast<int>(gx >> Shift) >> BlockMap::Shift))];
            if (!(kinds & BlockMap::Mixed)) {
                if (kinds) {
                    alignas(16) std::uint32_t p[4];
                    for (int k = 0; k < 4; ++k, fx += ax, fy += bx)
                        p[k] = src.at<false>(static_cast<int>(fx >> Shift), static_cast<int>(fy >> Shift));
                    store(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), px);
                } else {
                    fx = gx, fy = gy;
                }
                continue;
            }
        }
        alignas(16) std::uint32_t p00[4], p10[4], p01[4], p11[4];
        int wx[4], wy[4];
        for (int k = 0; k < 4; ++k, fx += ax, fy += bx) {
            const int x = static_cast<int>(fx >> Shift), y = static_cast<int>(fy >> Shift);
            const auto* r0 = reinterpret_cast<const std::uint32_t*>(
                src.data + static_cast<std::ptrdiff_t>(y) * src.stride);
            const auto* r1 = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const unsigned char*>(r0) + src.stride);
            p00[k] = r0[x], p10[k] = r0[x + 1], p01[k] = r1[x], p11[k] = r1[x + 1];
            wx[k] = static_cast<int>(fx >> (Shift - WeightBits)) & static_cast<int>(WeightOne - 1);
            wy[k] = static_cast<int>(fy >> (Shift - WeightBits)) & static_cast<int>(WeightOne - 1);
        }
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(p00));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(p10));
        const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(p01));
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(p11));
        __m128i s = a;
        const __m128i same =
            _mm_and_si128(_mm_cmpeq_epi32(a, b), _mm_and_si128(_mm_cmpeq_epi32(a, c), _mm_cmpeq_epi32(a, d)));
        if (_mm_movemask_epi8(same) != 0xFFFF) {
            __m128i wxLo, wxHi;
            spreadWeights(wx, wxLo, wxHi);
            const __m128i topLo = across(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wxLo);
            const __m128i topHi = across(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wxHi);
            const __m128i bottomLo = across(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero), wxLo);
            const __m128i bottomHi = across(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero), wxHi);
            const __m128i lo = _mm_packs_epi32(down(_mm_unpacklo_epi16(topLo, bottomLo), wy[0]),
                                               down(_mm_unpackhi_epi16(topLo, bottomLo), wy[1]));
            const __m128i hi = _mm_packs_epi32(down(_mm_unpacklo_epi16(topHi, bottomHi), wy[2]),
                                               down(_mm_unpackhi_epi16(topHi, bottomHi), wy[3]));
            s = _mm_packus_epi16(lo, hi);
        }
        store(s, px);
    }
    compositeRun<false>(src, row, px, to, ox, rowX, rowY, ax, bx, alpha255);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define ARTROOM_HAVE_AVX2_PATH 1
// Eight pixels at a time where the processor has AVX2 (chosen when the program
// runs), with the same arithmetic again; what is left of a run goes the way
// of four.
namespace wide8 {

#define ARTROOM_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

ARTROOM_AVX2 __m256i scale(__m256i lanes, __m256i k) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(lanes, k), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Composites eight samples onto the row at `out`; when `Masked`, only the
// lanes of `keep` are read and written.
template <bool Masked>
ARTROOM_AVX2 void store(__m256i s, std::uint32_t* out, std::uint32_t alpha255, __m256i keep) {
    const __m256i zero = _mm256_setzero_si256();
    if (alpha255 != 255) {
        const __m256i alpha = _mm256_set1_epi16(static_cast<short>(alpha255));
        s = _mm256_packus_epi16(scale(_mm256_unpacklo_epi8(s, zero), alpha),
                                scale(_mm256_unpackhi_epi8(s, zero), alpha));
    }
    if (_mm256_testz_si256(s, s)) return;
    auto* at = reinterpret_cast<__m256i*>(out);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, opaque), opaque)) == -1) {
        if (Masked)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out), keep, s);
        else
            _mm256_storeu_si256(at, s);
        return;
    }
    const __m256i full = _mm256_set1_epi16(0xFF);
    const __m256i dst =
        Masked ? _mm256_maskload_epi32(reinterpret_cast<const int*>(out), keep) : _mm256_loadu_si256(at);
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i aLo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xFF), 0xFF);
    const __m256i aHi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xFF), 0xFF);
    const __m256i lo =
        _mm256_add_epi16(sLo, scale(_mm256_unpacklo_epi8(dst, zero), _mm256_sub_epi16(full, aLo)));
    const __m256i hi =
        _mm256_add_epi16(sHi, scale(_mm256_unpackhi_epi8(dst, zero), _mm256_sub_epi16(full, aHi)));
    if (Masked)
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), keep, _mm256_packus_epi16(lo, hi));
    else
        _mm256_storeu_si256(at, _mm256_packus_epi16(lo, hi));
}

// Eight 32-bit lanes, each repeated over 64 bits, in the order of the pairs
// loadPairs() gives: samples 0, 1 | 4, 5 in `lo`, 2, 3 | 6, 7 in `hi`.
ARTROOM_AVX2 void spreadPairs(__m256i v, __m256i& lo, __m256i& hi) {
    lo = _mm256_unpacklo_epi32(v, v);
    hi = _mm256_unpackhi_epi32(v, v);
}

// Eight bilinear samples from their pixel pairs (see loadPairs()) and 6-bit
// weights: across each row by multiply-adding the pair's bytes, down between
// the rows by a rounded high multiplication, with the integers of blend().
ARTROOM_AVX2 __m256i blendPairs(__m256i top0, __m256i top1, __m256i bottom0, __m256i bottom1, __m256i wx,
                                __m256i wy) {
    // Each pixel pair's channels side by side: b b g g r r a a.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1,
                                                5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    // Across: bytes 64 - wx and wx, twice in 32 bits.
    const __m256i x = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(static_cast<int>(WeightOne)), wx),
                                      _mm256_slli_epi32(wx, 8));
    __m256i x0, x1;
    spreadPairs(_mm256_or_si256(x, _mm256_slli_epi32(x, 16)), x0, x1);
    const __m256i t0 = _mm256_maddubs_epi16(_mm256_shuffle_epi8(top0, interleave), x0);
    const __m256i t1 = _mm256_maddubs_epi16(_mm256_shuffle_epi8(top1, interleave), x1);
    const __m256i b0 = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom0, interleave), x0);
    const __m256i b1 = _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom1, interleave), x1);
    // Down: (d * wy * 512 + 2^14) >> 15 is (d * wy + 32) >> 6.
    const __m256i y = _mm256_slli_epi32(wy, 15 - WeightBits);
    __m256i y0, y1;
    spreadPairs(_mm256_or_si256(y, _mm256_slli_epi32(y, 16)), y0, y1);
    const __m256i v0 = _mm256_add_epi16(t0, _mm256_mulhrs_epi16(_mm256_sub_epi16(b0, t0), y0));
    const __m256i v1 = _mm256_add_epi16(t1, _mm256_mulhrs_epi16(_mm256_sub_epi16(b1, t1), y1));
    // To bytes: (v * 512 + 2^14) >> 15 is (v + 32) >> 6.
    const __m256i toByte = _mm256_set1_epi16(1 << (15 - WeightBits));
    return _mm256_packus_epi16(_mm256_mulhrs_epi16(v0, toByte), _mm256_mulhrs_epi16(v1, toByte));
}

// Two halves as one register.
ARTROOM_AVX2 __m256i join(__m128i lo, __m128i hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// The four source pixels of eight samples at byte offsets `offset`: each
// sample's two pixels side by side (64 bits) come in one load from each of
// its rows, samples 0, 1 | 4, 5 in `top0` and `bottom0`, 2, 3 | 6, 7 in
// `top1` and `bottom1`.
ARTROOM_AVX2 void loadPairs(const unsigned char* data, int stride, __m256i offset, __m256i& top0,
                            __m256i& top1, __m256i& bottom0, __m256i& bottom1) {
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offset);
    __m128i top[4], bottom[4];
    const unsigned char* below = data + stride;
    // Unaligned loads of eight bytes, two samples' pairs to a register.
#define ARTROOM_PAIR(rows, k)                                                             \
    _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>((rows) + at[k])), \
                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>((rows) + at[(k) + 1])))
    top[0] = ARTROOM_PAIR(data, 0), top[1] = ARTROOM_PAIR(data, 2);
    top[2] = ARTROOM_PAIR(data, 4), top[3] = ARTROOM_PAIR(data, 6);
    bottom[0] = ARTROOM_PAIR(below, 0), bottom[1] = ARTROOM_PAIR(below, 2);
    bottom[2] = ARTROOM_PAIR(below, 4), bottom[3] = ARTROOM_PAIR(below, 6);
#undef ARTROOM_PAIR
    top0 = join(top[0], top[2]), top1 = join(top[1], top[3]);
    bottom0 = join(bottom[0], bottom[2]), bottom1 = join(bottom[1], bottom[3]);
}

// What eight samples of a run share.
struct Eight {
    const Source& src;
    __m256i stride, columns;
    std::uint32_t alpha255;
    // Steps of at most a pixel each way: the eight samples lie within a
    // block's width of the fifth one.
    bool near;
};

// Composites eight samples at fixed-point coordinates (vx, vy) onto the row at `out`.
template <bool Masked>
ARTROOM_AVX2 void eightSamples(const Eight& e, __m256i vx, __m256i vy, std::uint32_t* out, __m256i keep) {
    const Source& src = e.src;
    const __m256i ix = _mm256_srai_epi32(vx, Shift), iy = _mm256_srai_epi32(vy, Shift);
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(iy, e.stride), _mm256_slli_epi32(ix, 2));
    if (const BlockMap* blocks = src.blocks) {
        // Samples in empty blocks are transparent, in flat ones their top left pixel.
        const __m256i block =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(iy, BlockMap::Shift), e.columns),
                             _mm256_srai_epi32(ix, BlockMap::Shift));
        int kind;
        if (e.near) {
            kind = blocks->near[static_cast<std::size_t>(_mm256_extract_epi32(block, 4))];
        } else {
            alignas(32) int at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), block);
            const std::uint8_t* k8 = blocks->kinds.data();
            kind =
                k8[at[0]] | k8[at[1]] | k8[at[2]] | k8[at[3]] | k8[at[4]] | k8[at[5]] | k8[at[6]] | k8[at[7]];
        }
        if (!(kind & BlockMap::Mixed)) {
            if (kind)
                store<Masked>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(src.data), offset, 1), out,
                              e.alpha255, keep);
            return;
        }
    }
    __m256i t0, t1, b0, b1;
    loadPairs(src.data, src.stride, offset, t0, t1, b0, b1);
    // Where a sample's two pairs are equal and so are a pair's two pixels, it is that pixel.
    const __m256i same = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi64(t0, b0), _mm256_cmpeq_epi64(t1, b1)),
        _mm256_and_si256(_mm256_cmpeq_epi32(t0, _mm256_shuffle_epi32(t0, _MM_SHUFFLE(2, 3, 0, 1))),
                         _mm256_cmpeq_epi32(t1, _mm256_shuffle_epi32(t1, _MM_SHUFFLE(2, 3, 0, 1)))));
    __m256i s;
    if (_mm256_movemask_epi8(same) == -1) {
        s = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(t0), _mm256_castsi256_ps(t1), _MM_SHUFFLE(2, 0, 2, 0)));
    } else {
        const __m256i weightMask = _mm256_set1_epi32(static_cast<int>(WeightOne - 1));
        s = blendPairs(t0, t1, b0, b1,
                       _mm256_and_si256(_mm256_srli_epi32(vx, Shift - WeightBits), weightMask),
                       _mm256_and_si256(_mm256_srli_epi32(vy, Shift - WeightBits), weightMask));
    }
    store<Masked>(s, out, e.alpha255, keep);
}

#undef ARTROOM_AVX2

[[gnu::target("avx2"), gnu::noinline]] void compositeRun(const Source& src, std::uint32_t* row, int from,
                                                         int to, int ox, std::int64_t rowX, std::int64_t rowY,
                                                         std::int64_t ax, std::int64_t bx,
                                                         std::uint32_t alpha255) {
    std::int64_t fx = rowX + ax * (from - ox) - (1 << (Shift - 1));
    std::int64_t fy = rowY + bx * (from - ox) - (1 << (Shift - 1));
    int px = from;
    // In 32-bit lanes: the coordinates of an unchecked run lie inside the
    // image, so they and their steps fit.
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i stepX = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(ax)));
    const __m256i stepY = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(bx)));
    const BlockMap* blocks = src.blocks;
    const Eight e{src, _mm256_set1_epi32(src.stride), _mm256_set1_epi32(blocks ? blocks->columns : 0),
                  alpha255, std::abs(ax) <= (1 << Shift) && std::abs(bx) <= (1 << Shift)};
    for (; px + 8 <= to; px += 8, fx += ax * 8, fy += bx * 8)
        eightSamples<false>(e, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fx)), stepX),
                            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fy)), stepY), row + px,
                            lanes);
    if (px < to) {
        // The last few: the lanes past the run sample where the first does, and are left unwritten.
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(to - px), lanes);
        eightSamples<true>(
            e, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fx)), _mm256_and_si256(stepX, keep)),
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(fy)), _mm256_and_si256(stepY, keep)),
            row + px, keep);
    }
}

// Composites `count` pixels of an image row onto a target row, as they are.
[[gnu::target("avx2"), gnu::noinline]] void overRun(const std::uint32_t* from, std::uint32_t* to, int count,
                                                    std::uint32_t alpha255) {
    const __m256i all = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        store<false>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), to + i, alpha255, all);
    if (i < count) {
        const __m256i keep =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        store<true>(_mm256_maskload_epi32(reinterpret_cast<const int*>(from + i), keep), to + i, alpha255,
                    keep);
    }
}

}  // namespace wide8

std::atomic<bool> g_eightAllowed{true};

bool eightAtATime() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have && g_eightAllowed.load(std::memory_order_relaxed);
}
#endif

}  // namespace

std::shared_ptr<const BlockMap> BlockMap::of(cairo_surface_t* image) {
    if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    if (!data || width <= 0 || height <= 0) return nullptr;
    auto map = std::make_shared<BlockMap>();
    // The two outermost rows and columns.
    map->clearBorder = width >= 4 && height >= 4;
    for (int y = 0; y < height && map->clearBorder; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        const bool edgeRow = y < 2 || y >= height - 2;
        for (int x = 0; x < width && map->clearBorder;
             x = edgeRow || x >= width - 2 || x < 1 ? x + 1 : width - 2)
            map->clearBorder = row[x] == 0;
    }
    map->columns = (width + BlockSize - 1) >> Shift;
    map->rows = (height + BlockSize - 1) >> Shift;
    map->kinds.assign(static_cast<std::size_t>(map->columns) * static_cast<std::size_t>(map->rows), Mixed);
    for (int by = 0; by < map->rows; ++by) {
        for (int bx = 0; bx < map->columns; ++bx) {
            // The block and one pixel more each way; pixels beyond the image are transparent.
            const int x0 = bx << Shift, y0 = by << Shift;
            const int x1 = std::min(x0 + BlockSize + 1, width), y1 = std::min(y0 + BlockSize + 1, height);
            const bool clipped = x0 + BlockSize + 1 > width || y0 + BlockSize + 1 > height;
            const std::uint32_t first = reinterpret_cast<const std::uint32_t*>(data + y0 * stride)[x0];
            bool same = !clipped || first == 0;
            for (int y = y0; y < y1 && same; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = x0; x < x1 && same; ++x) same = row[x] == first;
            }
            if (same)
                map->kinds[static_cast<std::size_t>(by) * static_cast<std::size_t>(map->columns) + bx] =
                    first == 0 ? Empty : Flat;
        }
    }
    map->near.assign(map->kinds.size(), Empty);
    for (int by = 0; by < map->rows; ++by)
        for (int bx = 0; bx < map->columns; ++bx) {
            std::uint8_t k = Empty;
            for (int y = std::max(0, by - 1); y <= std::min(map->rows - 1, by + 1); ++y)
                for (int x = std::max(0, bx - 1); x <= std::min(map->columns - 1, bx + 1); ++x)
                    k |= map->kinds[static_cast<std::size_t>(y) * static_cast<std::size_t>(map->columns) + x];
            map->near[static_cast<std::size_t>(by) * static_cast<std::size_t>(map->columns) + bx] = k;
        }
    return map;
}

bool allowEightAtATime(bool allowed) {
#if defined(ARTROOM_HAVE_AVX2_PATH)
    g_eightAllowed.store(allowed);
    return __builtin_cpu_supports("avx2");
#else
    (void)allowed;
    return false;
#endif
}

namespace {
// Whether `cr` draws with the identity matrix into an ARGB32 image whose
// device offset is whole pixels (`ox`, `oy`), and `surface` is such an image.
bool pixelsOfImages(cairo_t* cr, cairo_surface_t* surface, int& ox, int& oy) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (!surface || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xx != 1 || ctm.yx != 0 || ctm.xy != 0 || ctm.yy != 1 || ctm.x0 != 0 || ctm.y0 != 0) return false;
    // User space is the target's pixels shifted by its device offset.
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY) || std::abs(offsetX) > Limit ||
        std::abs(offsetY) > Limit)
        return false;
    ox = static_cast<int>(offsetX), oy = static_cast<int>(offsetY);
    return true;
}

// The pixels of an image target to write and of an image to read, flushed;
// false where either has none.
struct ImagePixels {
    unsigned char* out = nullptr;
    const unsigned char* in = nullptr;
    int outStride = 0, inStride = 0;
    ImagePixels(cairo_surface_t* target, cairo_surface_t* surface) {
        cairo_surface_flush(target);
        cairo_surface_flush(surface);
        out = cairo_image_surface_get_data(target);
        in = cairo_image_surface_get_data(surface);
        outStride = cairo_image_surface_get_stride(target);
        inStride = cairo_image_surface_get_stride(surface);
    }
    explicit operator bool() const { return out && in; }
};

// A composite's alpha as a byte.
std::uint32_t alphaByte(double alpha) {
    return alpha >= 1 ? 255u : static_cast<std::uint32_t>(std::lround(std::max(0.0, alpha) * 255));
}
}  // namespace

bool copyPixels(cairo_t* cr, cairo_surface_t* surface, int x, int y, const IRect& rect) {
    int ox = 0, oy = 0;
    if (!pixelsOfImages(cr, surface, ox, oy)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    // In target pixels: the rectangle, within the target and the surface.
    const IRect within =
        rect.shifted(ox, oy)
            .intersected(
                IRect{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)})
            .intersected(IRect{x + ox, y + oy, x + ox + cairo_image_surface_get_width(surface),
                               y + oy + cairo_image_surface_get_height(surface)});
    if (within.empty()) return true;
    const ImagePixels px(target, surface);
    if (!px) return true;
    const std::size_t bytes = static_cast<std::size_t>(within.width()) * 4;
    for (int py = within.y0; py < within.y1; ++py)
        std::memcpy(px.out + static_cast<std::ptrdiff_t>(py) * px.outStride +
                        static_cast<std::ptrdiff_t>(within.x0) * 4,
                    px.in + static_cast<std::ptrdiff_t>(py - y - oy) * px.inStride +
                        static_cast<std::ptrdiff_t>(within.x0 - x - ox) * 4,
                    bytes);
    cairo_surface_mark_dirty_rectangle(target, within.x0 - ox, within.y0 - oy, within.width(),
                                       within.height());
    return true;
}

namespace {
// The clip of `cr` as rectangles of whole pixels of its image target (whose
// user space is its pixels shifted by `ox`, `oy`), within the image; false
// where the clip is not made of whole pixels.
bool clipPixels(cairo_t* cr, int ox, int oy, std::vector<IRect>& clips) {
    cairo_surface_t* target = cairo_get_target(cr);
    const IRect targetPixels{0, 0, cairo_image_surface_get_width(target),
                             cairo_image_surface_get_height(target)};
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (list->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(list);
        return false;
    }
    bool whole = true;
    for (int i = 0; i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        if (r.x != std::floor(r.x) || r.y != std::floor(r.y) || r.width != std::floor(r.width) ||
            r.height != std::floor(r.height))
            whole = false;
        if (std::abs(r.x) > Limit * 4 || std::abs(r.y) > Limit * 4 || r.width > Limit * 4 ||
            r.height > Limit * 4)
            whole = false;
        if (!whole) break;
        IRect c{static_cast<int>(r.x) + ox, static_cast<int>(r.y) + oy, static_cast<int>(r.x + r.width) + ox,
                static_cast<int>(r.y + r.height) + oy};
        c = c.intersected(targetPixels);
        if (!c.empty()) clips.push_back(c);
    }
    cairo_rectangle_list_destroy(list);
    return whole;
}
}  // namespace

bool compositeShifted(cairo_t* cr, cairo_surface_t* surface, int x, int y, double alpha) {
#if defined(ARTROOM_HAVE_AVX2_PATH)
    if (!eightAtATime()) return false;
    int ox = 0, oy = 0;
    if (!pixelsOfImages(cr, surface, ox, oy)) return false;
    if (std::abs(x) > Limit || std::abs(y) > Limit) return false;
    const std::uint32_t alpha255 = alphaByte(alpha);
    if (alpha255 == 0) return true;
    std::vector<IRect> clips;
    if (!clipPixels(cr, ox, oy, clips)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    const ImagePixels px(target, surface);
    if (!px) return true;
    // Where the image lands, in target pixels.
    const IRect place{x + ox, y + oy, x + ox + cairo_image_surface_get_width(surface),
                      y + oy + cairo_image_surface_get_height(surface)};
    IRect drawn;
    for (const IRect& clip : clips) {
        const IRect r = clip.intersected(place);
        if (r.empty()) continue;
        drawn = drawn.united(r);
        for (int py = r.y0; py < r.y1; ++py)
            wide8::overRun(
                reinterpret_cast<const std::uint32_t*>(px.in + static_cast<std::ptrdiff_t>(py - place.y0) *
                                                                   px.inStride) +
                    (r.x0 - place.x0),
                reinterpret_cast<std::uint32_t*>(px.out + static_cast<std::ptrdiff_t>(py) * px.outStride) +
                    r.x0,
                r.width(), alpha255);
    }
    if (!drawn.empty())
        cairo_surface_mark_dirty_rectangle(target, drawn.x0 - ox, drawn.y0 - oy, drawn.width(),
                                           drawn.height());
    return true;
#else
    (void)cr, (void)surface, (void)x, (void)y, (void)alpha;
    return false;
#endif
}

bool compositeTransformed(cairo_t* cr, cairo_surface_t* surface, const Matrix& targetFromSurface,
                          double alpha, const BlockMap* blocks) {
    int ox = 0, oy = 0;
    if (!pixelsOfImages(cr, surface, ox, oy)) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (!targetFromSurface.invertible()) return true;
    const Matrix inv = targetFromSurface.inverted();
    if (!std::isfinite(inv.a) || !std::isfinite(inv.b) || !std::isfinite(inv.c) || !std::isfinite(inv.d) ||
        !std::isfinite(inv.tx) || !std::isfinite(inv.ty))
        return true;

    std::vector<IRect> clips;
    if (!clipPixels(cr, ox, oy, clips)) return false;

    const Source src{
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
        blocks && blocks->columns ==
                      (cairo_image_surface_get_width(surface) + BlockMap::BlockSize - 1) >> BlockMap::Shift
            ? blocks
            : nullptr};
    if (!src.data) return true;
    // Where the raster may land, in target pixels.
    const IRect reach = compositeRect(surface, targetFromSurface).shifted(ox, oy);
    if (reach.x0 < -Limit || reach.y0 < -Limit || reach.x1 > Limit || reach.y1 > Limit) return false;
    const std::uint32_t alpha255 = alphaByte(alpha);
    if (alpha255 == 0) return true;

    cairo_surface_flush(target);
    unsigned char* out = cairo_image_surface_get_data(target);
    const int outStride = cairo_image_surface_get_stride(target);
    if (!out) return true;
    // Source coordinates, in fixed point, of the centre of target pixel (x, y)
    // in user space: x * a + (y + 1/2) * c + a / 2 + tx, and so on; the step per
    // pixel is exact, so every pixel gets the same coordinates however its row
    // is entered.
    const auto fixed = [](double v) {
        const double f = v * One;
        return static_cast<std::int64_t>(f >= 0 ? f + 0.5 : f - 0.5);
    };
    const std::int64_t ax = fixed(inv.a), bx = fixed(inv.b);
    const double kx = inv.a, ky = inv.b;
    const bool clearBorder = src.blocks && src.blocks->clearBorder;
#if defined(ARTROOM_HAVE_AVX2_PATH)
    // Eight at a time where byte offsets into the image and the steps of eight
    // pixels fit in 32 bits.
    const bool eight = eightAtATime() &&
                       static_cast<std::int64_t>(src.stride) * (src.height + 1) < (std::int64_t{1} << 31) &&
                       std::abs(ax) < (std::int64_t{1} << 26) && std::abs(bx) < (std::int64_t{1} << 26);
#endif
    // Only the clip rectangles the raster reaches, cut to it.
    std::erase_if(clips, [&](IRect& clip) {
        clip = clip.intersected(reach);
        return clip.empty();
    });
    IRect drawn;
    for (const IRect& clip : clips) drawn = drawn.united(clip);
    if (!drawn.empty()) {
        // The source pixels the drawn part reads, asked for ahead in one sweep:
        // read along turned rows, they would otherwise come one miss at a time.
        const Rect back = inv.applyToRect(drawn.shifted(-ox, -oy).toRect());
        const int y0 = std::clamp(static_cast<int>(std::floor(back.y)) - 1, 0, src.height);
        const int y1 = std::clamp(static_cast<int>(std::ceil(back.bottom())) + 2, 0, src.height);
        const int x0 = std::clamp(static_cast<int>(std::floor(back.x)) - 1, 0, src.width);
        const int x1 = std::clamp(static_cast<int>(std::ceil(back.right())) + 2, 0, src.width);
        if (x1 > x0)
            for (int y = y0; y < y1; ++y) {
                const unsigned char* line = src.data + static_cast<std::ptrdiff_t>(y) * src.stride;
                for (int x = x0 * 4; x < x1 * 4; x += 64) __builtin_prefetch(line + x, 0, 3);
                __builtin_prefetch(line + x1 * 4 - 1, 0, 3);
            }
    }
    // Source x of target pixel px, less the half pixel the sample takes off:
    // about inv.c * uy + inv.a * (1/2 - ox) + inv.tx - 1/2 + kx * px.
    constexpr double Margin = 0.05;
    const RowSpans spans{Axis(inv.a * (0.5 - ox) + inv.tx - 0.5, inv.c, kx, src.width, Margin),
                         Axis(inv.b * (0.5 - ox) + inv.ty - 0.5, inv.d, ky, src.height, Margin),
                         PixelRange{reach.x0, reach.x1}};
    for (int py = drawn.y0; py < drawn.y1; ++py) {
        const double uy = py - oy + 0.5;
        Span outer, inner;
        if (clearBorder) {
            spans.innerOf(uy, inner);
            outer = inner;
        } else {
            spans.of(uy, outer, inner);
        }
        if (outer.to <= outer.from) continue;
        const std::int64_t rowX = fixed(inv.c * uy + inv.a * 0.5 + inv.tx);
        const std::int64_t rowY = fixed(inv.d * uy + inv.b * 0.5 + inv.ty);
        auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(py) * outStride);
        for (const IRect& clip : clips) {
            if (py < clip.y0 || py >= clip.y1) continue;
            const auto cut = [&](int v) { return std::clamp(v, clip.x0, std::max(clip.x0, clip.x1)); };
            const int a = cut(outer.from), b = cut(inner.from), c = cut(inner.to), d = cut(outer.to);
            if (a >= d) continue;
            // Samples that reach past the image read only its two outermost
            // pixels there; where those are clear, the samples are transparent.
            if (!clearBorder) compositeRun<true>(src, row, a, b, ox, rowX, rowY, ax, bx, alpha255);
#if defined(ARTROOM_HAVE_AVX2_PATH)
            if (eight)
                wide8::compositeRun(src, row, b, c, ox, rowX, rowY, ax, bx, alpha255);
            else
                compositeRunWide(src, row, b, c, ox, rowX, rowY, ax, bx, alpha255);
#elif defined(__SSE2__)
            compositeRunWide(src, row, b, c, ox, rowX, rowY, ax, bx, alpha255);
#else
            compositeRun<false>(src, row, b, c, ox, rowX, rowY, ax, bx, alpha255);
#endif
            if (!clearBorder) compositeRun<true>(src, row, c, d, ox, rowX, rowY, ax, bx, alpha255);
        }
    }
    if (!drawn.empty())
        cairo_surface_mark_dirty_rectangle(target, drawn.x0 - ox, drawn.y0 - oy, drawn.width(),
                                           drawn.height());
    return true;
}

}  // namespace stage::render
