#include "editor/curve_render.h"

#include "model/rounding.h"
#include "model/synth_law.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vocalith {

namespace {

using Pixel = std::uint32_t;

int ClampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

long long FrameToXL(long long frame, int width, int frameCount)
{
    return frame * width / (frameCount - 1);
}

// ---- premultiplied pixel arithmetic ------------------------------------------
// The same rounding QPainter's raster engine uses, so our fills and lines give
// the colours its own drawing would.

// Each of the four channels times a / 255, rounded.
inline Pixel ByteMul(Pixel x, Pixel a)
{
    Pixel t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

inline Pixel Premultiply(QRgb c)
{
    const Pixel a = qAlpha(c);
    return (ByteMul(c, a) & 0x00ffffffu) | (a << 24);
}

inline Pixel SourceOver(Pixel dst, Pixel src)
{
    return src + ByteMul(dst, 255 - (src >> 24));
}

// ---- antialiased lines -------------------------------------------------------
// A one-pixel line between pixel centres: step along the major axis one pixel
// at a time and split each step's coverage between the two pixels the minor
// position falls between (16.16 fixed point). A polyline's inner joint pixel
// gets half coverage from each of its two segments; a cap makes the end pixel
// full. This is the model of QPainter's antialiased cosmetic pen, so the curves
// look the same, at a fraction of the cost.

struct Surface {
    Pixel* bits;
    std::ptrdiff_t stride;   // in pixels
    int w;
    int h;
};

enum : int { kCapBegin = 1, kCapEnd = 2 };

inline int SwapCaps(int caps)
{
    return ((caps & kCapBegin) << 1) | ((caps & kCapEnd) >> 1);
}

// A pen colour scaled by every coverage, with the matching inverse alphas,
// so a pixel costs one multiply-and-add.
struct Pen {
    Pixel src[256];
    Pixel inv[256];
    explicit Pen(Pixel premultiplied)
    {
        for (Pixel c = 0; c < 256; ++c) {
            src[c] = ByteMul(premultiplied, c);
            inv[c] = 255 - (src[c] >> 24);
        }
    }
};

inline void BlendCoverage(Pixel* p, const Pen& pen, Pixel coverage)
{
    *p = pen.src[coverage] + ByteMul(*p, pen.inv[coverage]);
}

// Two neighbouring pixels of one row at once, with the same arithmetic.
inline void BlendPair(Pixel* p, const Pen& pen, Pixel c0, Pixel c1)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i dst = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i inv = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(pen.inv[c0])),
                                           _mm_set1_epi16(static_cast<short>(pen.inv[c1])));
    __m128i t = _mm_mullo_epi16(dst, inv);
    t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80));
    t = _mm_packus_epi16(_mm_srli_epi16(t, 8), zero);
    const __m128i src = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(pen.src[c0])),
                                           _mm_cvtsi32_si128(static_cast<int>(pen.src[c1])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_add_epi32(t, src));
#else
    BlendCoverage(p, pen, c0);
    BlendCoverage(p + 1, pen, c1);
#endif
}

// A row of premultiplied pixels blended over another, dst = src over dst,
// with SourceOver's arithmetic (four pixels at a time where SSE2 is there).
// A transparent source pixel leaves its destination as it is.
void BlendRow(Pixel* dst, const Pixel* src, int count)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    // (t + (t >> 8) + 0x80) >> 8 for each 16-bit product t, as ByteMul rounds.
    const auto scale = [&](__m128i d, __m128i inv) {
        __m128i t = _mm_mullo_epi16(d, inv);
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
        return _mm_srli_epi16(t, 8);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        // Each pixel's alpha in the four 16-bit lanes of its channels.
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i alpha2 = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        const __m128i invLo = _mm_sub_epi16(full, _mm_unpacklo_epi32(alpha2, alpha2));
        const __m128i invHi = _mm_sub_epi16(full, _mm_unpackhi_epi32(alpha2, alpha2));
        const __m128i lo = scale(_mm_unpacklo_epi8(d, zero), invLo);
        const __m128i hi = scale(_mm_unpackhi_epi8(d, zero), invHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi32(_mm_packus_epi16(lo, hi), s));
    }
#endif
    for (; x < count; ++x)
        if (const Pixel b = src[x])
            dst[x] = SourceOver(dst[x], b);
}

// Steep: the major axis is y (m is the row, n the column).
template <bool Steep>
void MajorLine(const Surface& s, int m1, int n1, int m2, int n2, int caps, const Pen& pen)
{
    if (m1 > m2) {
        std::swap(m1, m2);
        std::swap(n1, n2);
        caps = SwapCaps(caps);
    }
    const int majorSize = Steep ? s.h : s.w;
    const unsigned minorSize = static_cast<unsigned>(Steep ? s.w : s.h);
    const std::int64_t inc = (static_cast<std::int64_t>(n2 - n1) * 65536) / (m2 - m1);
    std::int64_t n0 = static_cast<std::int64_t>(n1) * 65536;
    int startCov = 32;   // of 64: half a pixel from the centre to the edge
    if (caps & kCapBegin) {
        startCov = 64;
        n0 -= inc >> 1;
    }
    const int endCov = (caps & kCapEnd) ? 64 : 32;

    const int from = std::max(m1, 0);
    const int to = std::min(m2, majorSize - 1);
    if (from > to)
        return;

    // Along the major axis the pixel pointer steps by `majorStep`; the second
    // pixel of a pair lies `minorStep` further on.
    const std::ptrdiff_t majorStep = Steep ? s.stride : 1;
    const std::ptrdiff_t minorStep = Steep ? 1 : s.stride;

    auto plot = [&](int m, std::int64_t n, int cov) {
        const int minor = static_cast<int>(n >> 16);
        const Pixel a = static_cast<Pixel>(n >> 8) & 0xffu;
        const Pixel c0 = ((255 - a) * cov) >> 6;
        const Pixel c1 = (a * cov) >> 6;
        Pixel* p = s.bits + m * majorStep + minor * minorStep;
        if (static_cast<unsigned>(minor) < minorSize)
            BlendCoverage(p, pen, c0);
        if (static_cast<unsigned>(minor + 1) < minorSize)
            BlendCoverage(p + minorStep, pen, c1);
    };

    std::int64_t n = n0 + static_cast<std::int64_t>(from - m1) * inc;
    int m = from;
    if (m == m1) {
        plot(m, n, startCov);
        ++m;
        n += inc;
    }
    const int innerEnd = std::min(to, m2 - 1);
    if (m <= innerEnd) {
        // Full-coverage pixels. When the pair stays inside the bitmap over the
        // whole run, no pixel needs a bounds check; a zero coverage blends to
        // the same pixel, so it needs no test either.
        const std::int64_t nLast = n + static_cast<std::int64_t>(innerEnd - m) * inc;
        const std::int64_t lo = std::min(n, nLast) >> 16;
        const std::int64_t hi = std::max(n, nLast) >> 16;
        if (lo >= 0 && hi + 1 < static_cast<std::int64_t>(minorSize)) {
            Pixel* line = s.bits + m * majorStep;
            for (; m <= innerEnd; ++m, n += inc, line += majorStep) {
                Pixel* p = line + static_cast<std::ptrdiff_t>(n >> 16) * minorStep;
                const Pixel a = static_cast<Pixel>(n >> 8) & 0xffu;
                if constexpr (Steep)
                    BlendPair(p, pen, 255 - a, a);   // side by side in one row
                else {
                    BlendCoverage(p, pen, 255 - a);
                    BlendCoverage(p + minorStep, pen, a);
                }
            }
        } else {
            for (; m <= innerEnd; ++m, n += inc)
                plot(m, n, 64);
        }
    }
    if (m == m2 && m <= to)
        plot(m, n, endCov);
}

inline void Segment(const Surface& s, int x1, int y1, int x2, int y2, int caps, const Pen& pen)
{
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (std::abs(dx) < std::abs(dy))
        MajorLine<true>(s, y1, x1, y2, x2, caps, pen);
    else if (dx != 0)
        MajorLine<false>(s, x1, y1, x2, y2, caps, pen);
}

// ---- spans of one row ---------------------------------------------------------

struct Run {
    int x0, x1;
    Pixel color;
};

void FillSpan(std::vector<Pixel>& row, long long x0, long long x1, Pixel color)
{
    const long long w = static_cast<long long>(row.size());
    x0 = std::max(x0, 0LL);
    x1 = std::min(x1, w);
    if (x0 < x1)
        std::fill(row.begin() + x0, row.begin() + x1, color);
}

void BlendSpan(std::vector<Pixel>& row, long long x0, long long x1, Pixel premultiplied)
{
    const long long w = static_cast<long long>(row.size());
    x0 = std::max(x0, 0LL);
    x1 = std::min(x1, w);
    for (long long x = x0; x < x1; ++x)
        row[x] = SourceOver(row[x], premultiplied);
}

std::vector<Run> ToRuns(const std::vector<Pixel>& row)
{
    std::vector<Run> runs;
    const int w = static_cast<int>(row.size());
    for (int x = 0; x < w;) {
        int end = x + 1;
        while (end < w && row[end] == row[x])
            ++end;
        runs.push_back({x, end, row[x]});
        x = end;
    }
    return runs;
}

const std::array<std::uint8_t, 256>& RampBlue()
{
    static const std::array<std::uint8_t, 256> blue = [] {
        std::array<std::uint8_t, 256> b{};
        for (int i = 0; i < 256; ++i)
            b[i] = static_cast<std::uint8_t>(RoundHalfEven(i * 254.0L / 255.0L));
        return b;
    }();
    return blue;
}

// Nearest ramp row for an image row, sampled at the pixel's centre.
inline int RampRow(int y, int height)
{
    return static_cast<int>((2LL * y + 1) * 256 / (2LL * height));
}

}  // namespace

// ---- coordinates -----------------------------------------------------------------

int FrameToX(int frame, int width, int frameCount)
{
    return ClampToInt(FrameToXL(frame, width, frameCount));
}

int FreqToY(int value, int height, FreqScale scale)
{
    const long long span = std::max(1, scale.span);
    const long long y = height - (static_cast<long long>(value) - scale.bottom) * height / span;
    return ClampToInt(std::min<long long>(height - 1, y));
}

double FreqValueAtRow(int row, int height, FreqScale scale)
{
    const double h = height > 0 ? height : 1;
    return scale.bottom + (h - row + 0.5) * std::max(1, scale.span) / h;
}

int LevelToY(int level, int height)
{
    return ClampToInt(static_cast<long long>(level) * height / 128);
}

// ---- colours and values ------------------------------------------------------------

QRgb CurveColor(int curve)
{
    if (curve == kPitchCurve)
        return 0xFF6666;
    const QRgb k = static_cast<QRgb>(curve % 8);
    switch (curve / 8) {
    case 0: return 0x00FFFF + k * 0x200000;   // voiced frequency
    case 1: return 0xFFAA00 + k * 32;         // voiced level
    case 2: return 0xAA00FF + k * 0x2000;     // unvoiced frequency
    default: return 0xAAFF00 + k * 32;        // unvoiced level
    }
}

int CurveValue(const TFSeq& fseq, int curve, int frame)
{
    return GetCurveValue(fseq, CurveFromNumber(curve), frame);
}

int CurveValueToY(int curve, int value, int height, FreqScale scale)
{
    return IsLevel(CurveFromNumber(curve)) ? LevelToY(value, height) : FreqToY(value, height, scale);
}

QImage MakeBackgroundRamp()
{
    QImage ramp(1, 256, QImage::Format_ARGB32_Premultiplied);
    const auto& blue = RampBlue();
    for (int y = 0; y < 256; ++y)
        ramp.setPixel(0, y, qRgb(0, 0, blue[y]));
    return ramp;
}

// ---- the curve area ------------------------------------------------------------------

void RenderFSeqCurves(QImage& image, const CurveScene& scene)
{
    RenderFSeqCurveColumns(image, scene, 0, image.width());
}

void RenderFSeqCurveColumns(QImage& image, const CurveScene& scene, int x0, int x1)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        x0 = 0;
        x1 = image.width();
    }
    const int W = image.width();
    const int H = image.height();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, W);
    if (W <= 0 || H <= 0 || x0 >= x1)
        return;
    const Surface s{reinterpret_cast<Pixel*>(image.bits()), image.bytesPerLine() / 4, W, H};
    if (!scene.doc) {
        for (int y = 0; y < H; ++y)
            std::fill(s.bits + static_cast<std::ptrdiff_t>(y) * s.stride + x0,
                      s.bits + static_cast<std::ptrdiff_t>(y) * s.stride + x1, kBackgroundColor);
        return;
    }
    const TFSeq& doc = *scene.doc;
    const int FC = FSeqFrameCount(doc);
    auto X = [&](long long frame) { return FrameToXL(frame, W, FC); };

    // Every band spans whole columns, so one row describes them all: `body`
    // for rows 0 .. H-2 and `bottom` for the last row, which the tracker band
    // leaves out.
    std::vector<Pixel> body(W, kBackgroundColor);

    const int loopStart = FSeqGetHeader(doc, HeaderField::LoopStart);
    const int loopEnd = FSeqGetHeader(doc, HeaderField::LoopEnd);
    if (loopStart < loopEnd)
        FillSpan(body, X(loopStart), X(loopEnd), kLoopBandColor);
    else
        FillSpan(body, X(loopEnd), X(loopStart), kReversedLoopBandColor);

    const long long selLo = std::min(scene.SelStart, scene.SelEnd);
    const long long selHi = std::max(scene.SelStart, scene.SelEnd);
    BlendSpan(body, X(selLo), X(selHi), Premultiply(kSelectionBandColor));
    FillSpan(body, X(selLo), X(selLo) + 1, kSelectionLineColor);

    std::vector<Pixel> bottom = body;
    if (scene.trackerPattern) {
        const long long p = *scene.trackerPattern;
        FillSpan(body, X((p - 1) * 64), X(p * 64) - 1, kTrackerColor);
        for (int m = 1; m < FC / 64; ++m) {
            FillSpan(body, X(m * 64), X(m * 64) + 1, kTrackerColor);
            FillSpan(bottom, X(m * 64), X(m * 64) + 1, kTrackerColor);
        }
    }

    const QImage* backdrop = scene.backdrop;
    if (backdrop && (backdrop->size() != image.size() || backdrop->format() != QImage::Format_ARGB32_Premultiplied))
        backdrop = nullptr;

    // The runs of one colour, cut to the columns drawn.
    auto clippedRuns = [&](const std::vector<Pixel>& row) {
        std::vector<Run> runs;
        for (Run r : ToRuns(row)) {
            r.x0 = std::max(r.x0, x0);
            r.x1 = std::min(r.x1, x1);
            if (r.x0 < r.x1)
                runs.push_back(r);
        }
        return runs;
    };
    const std::vector<Run> bodyRuns = clippedRuns(body);
    const std::vector<Run> bottomRuns = clippedRuns(bottom);
    const auto& blue = RampBlue();

    // Curves: one polyline each from mid-height on the left edge through
    // every frame, laid out in drawing order. Segment 0 runs from the left
    // edge to frame 0, segment f from frame f - 1 to frame f. A line touches
    // the columns between its ends and one more on either side (a steep
    // step's second pixel, the cap's half step), so only the segments that
    // reach the drawn columns are laid out.
    std::vector<int> xs(FC);
    for (int f = 0; f < FC; ++f)
        xs[f] = ClampToInt(X(f));
    const int firstSegment = static_cast<int>(std::lower_bound(xs.begin(), xs.end(), x0 - 1) - xs.begin());
    const int lastSegment =
        std::min(FC - 1, static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x1) - xs.begin()));
    struct Line {
        int ax, ay, bx, by;
        int caps;
        int pen;
    };
    std::vector<Line> lines;
    std::vector<Pen> pens;
    std::vector<int> ys(FC);
    const int firstFrame = std::max(firstSegment - 1, 0);
    if (firstSegment <= lastSegment) {
        lines.reserve(static_cast<std::size_t>(kCurveCount) * static_cast<std::size_t>(lastSegment - firstSegment + 1));
        pens.reserve(kCurveCount);
    }
    for (const int curve : kCurveOrder) {
        if (firstSegment > lastSegment)
            break;
        const bool selected = scene.curves.test(curve);
        if (!selected && !scene.HighQualityDisplay)
            continue;
        const QRgb alpha = selected ? kSelectedCurveAlpha : kGhostCurveAlpha;
        const int pen = static_cast<int>(pens.size());
        pens.emplace_back(Premultiply((alpha << 24) | CurveColor(curve)));
        for (int f = firstFrame; f <= lastSegment; ++f)
            ys[f] = CurveValueToY(curve, CurveValue(doc, curve, f), H, scene.freqScale);
        for (int seg = firstSegment; seg <= lastSegment; ++seg) {
            const int ax = seg == 0 ? 0 : xs[seg - 1];
            const int ay = seg == 0 ? H / 2 : ys[seg - 1];
            if (ax == xs[seg] && ay == ys[seg])
                continue;
            const int caps = (seg == 0 ? kCapBegin : 0) | (seg == FC - 1 ? kCapEnd : 0);
            lines.push_back({ax, ay, xs[seg], ys[seg], caps, pen});
        }
    }

    // The bitmap is drawn in strips of rows small enough to stay in the
    // processor's cache while the bands are filled and the curves blended over
    // them; steep segments would otherwise touch a new cache line on every row.
    // Each strip takes the segments that can reach it, in drawing order, so
    // every pixel sees the same blends in the same order as a whole-image pass.
    // A backdrop's rows pass through the cache too, so the strips are halved.
    const int kStripRows = backdrop ? 32 : 64;
    const int strips = (H + kStripRows - 1) / kStripRows;
    auto lineRows = [&](const Line& l, int& lo, int& hi) {
        // One row of slack on either side: the second pixel of a pair and the cap's half step.
        lo = std::clamp(std::min(l.ay, l.by) - 1, 0, H - 1);
        hi = std::clamp(std::max(l.ay, l.by) + 1, 0, H - 1);
    };
    std::vector<std::uint32_t> stripStart(strips + 1, 0);
    for (const Line& l : lines) {
        int lo, hi;
        lineRows(l, lo, hi);
        for (int k = lo / kStripRows; k <= hi / kStripRows; ++k)
            ++stripStart[k + 1];
    }
    for (int k = 0; k < strips; ++k)
        stripStart[k + 1] += stripStart[k];
    std::vector<std::uint32_t> bucket(stripStart[strips]);
    std::vector<std::uint32_t> fillAt(stripStart.begin(), stripStart.end() - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int lo, hi;
        lineRows(lines[i], lo, hi);
        for (int k = lo / kStripRows; k <= hi / kStripRows; ++k)
            bucket[fillAt[k]++] = static_cast<std::uint32_t>(i);
    }

    for (int k = 0; k < strips; ++k) {
        const int y0 = k * kStripRows;
        const int y1 = std::min(H, y0 + kStripRows);
        for (int y = y0; y < y1; ++y) {
            Pixel* dst = s.bits + static_cast<std::ptrdiff_t>(y) * s.stride;
            const std::vector<Run>& runs = (y == H - 1) ? bottomRuns : bodyRuns;
            if (scene.HighQualityDisplay) {
                // The opaque ramp at master alpha 96 over the bands.
                const Pixel ramp = ByteMul(0xFF000000u | blue[RampRow(y, H)], kRampMasterAlpha);
                for (const Run& r : runs)
                    std::fill(dst + r.x0, dst + r.x1, SourceOver(r.color, ramp));
            } else {
                for (const Run& r : runs)
                    std::fill(dst + r.x0, dst + r.x1, r.color);
            }
            if (backdrop)
                BlendRow(dst + x0, reinterpret_cast<const Pixel*>(backdrop->constScanLine(y)) + x0, x1 - x0);
        }
        // The strip's surface starts at column x0: a line moved by whole
        // pixels steps through the same fractions, so it blends the same.
        const Surface strip{s.bits + static_cast<std::ptrdiff_t>(y0) * s.stride + x0, s.stride, x1 - x0, y1 - y0};
        for (std::uint32_t i = stripStart[k]; i < stripStart[k + 1]; ++i) {
            const Line& l = lines[bucket[i]];
            Segment(strip, l.ax - x0, l.ay - y0, l.bx - x0, l.by - y0, l.caps, pens[static_cast<std::size_t>(l.pen)]);
        }
    }
}

void DrawLineAA(QImage& image, QPoint from, QPoint to, QRgb argb)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || image.isNull())
        return;
    const Surface s{reinterpret_cast<Pixel*>(image.bits()), image.bytesPerLine() / 4, image.width(),
                    image.height()};
    const Pen pen(Premultiply(argb));
    if (from == to) {
        if (image.rect().contains(from))
            BlendCoverage(s.bits + from.y() * s.stride + from.x(), pen, 255);
        return;
    }
    Segment(s, from.x(), from.y(), to.x(), to.y(), kCapBegin | kCapEnd, pen);
}

std::vector<QRect> LineCover(QPoint from, QPoint to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const bool steep = std::abs(dx) < std::abs(dy);
    // Along the major axis the line covers the columns (rows when steep)
    // between its ends; across it, the two pixels around the exact position,
    // which the cap's half step moves by half a pixel at most.
    QPoint a = from, b = to;
    auto major = [&](QPoint p) { return steep ? p.y() : p.x(); };
    auto minor = [&](QPoint p) { return steep ? p.x() : p.y(); };
    if (major(a) > major(b))
        std::swap(a, b);
    const int m1 = major(a), m2 = major(b);
    const int length = m2 - m1 + 1;
    const int piece = std::max(16, (length + 15) / 16);
    std::vector<QRect> cover;
    for (int m = m1; m <= m2; m += piece) {
        const int last = std::min(m + piece - 1, m2);
        auto at = [&](int mm) {
            return m2 == m1 ? static_cast<double>(minor(a))
                            : minor(a) + static_cast<double>(minor(b) - minor(a)) * (mm - m1) / (m2 - m1);
        };
        const int lo = static_cast<int>(std::floor(std::min(at(m), at(last)))) - 2;
        const int hi = static_cast<int>(std::ceil(std::max(at(m), at(last)))) + 2;
        cover.push_back(steep ? QRect(QPoint(lo, m), QPoint(hi, last)) : QRect(QPoint(m, lo), QPoint(last, hi)));
    }
    return cover;
}

// ---- the ruler -------------------------------------------------------------------------

std::vector<RulerTick> RulerTicks(int rulerHeight, int curveHeight)
{
    std::vector<RulerTick> ticks;
    const int n = rulerHeight / 16;
    for (int a = 0; a < n; ++a) {
        const long long y = static_cast<long long>(a) * curveHeight / n;
        if (10 < y && y < rulerHeight - 10)
            ticks.push_back({static_cast<int>(y), static_cast<int>(RoundHalfEven(90.0L / n * a))});
    }
    return ticks;
}

std::vector<FreqRulerTick> FreqRulerTicks(int rulerHeight, int curveHeight, RulerUnits units, FreqScale scale)
{
    std::vector<FreqRulerTick> ticks;
    auto add = [&](double hz, const QString& label) {
        const int y = FreqToY(HzToSynthValueClamped(hz, kMaxPitch), curveHeight, scale);
        if (y <= 10 || y >= rulerHeight - 10)
            return;
        // Upwards in pitch, so each tick lies above the one before.
        if (!ticks.empty() && ticks.back().y - y < 11)
            return;
        ticks.push_back({y, label});
    };
    if (units == RulerUnits::Notes) {
        // C of octaves 0..10 as the note texts name them (A 4 = 440 Hz).
        for (int octave = 0; octave <= 10; ++octave)
            add(440.0 * std::pow(2.0, (octave - 4) - 9.0 / 12.0), QString("C%1").arg(octave));
    } else {
        static const std::pair<double, const char*> kHertz[] = {
            {20, "20"},  {50, "50"},    {100, "100"}, {200, "200"}, {500, "500"},   {1000, "1k"},
            {2000, "2k"}, {3000, "3k"}, {5000, "5k"}, {10000, "10k"}, {20000, "20k"},
        };
        for (const auto& [hz, label] : kHertz)
            add(hz, label);
    }
    return ticks;
}

void RenderRuler(QImage& image, int curveHeight, RulerUnits units, FreqScale scale)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.fill(kRulerBackground);
    std::vector<FreqRulerTick> ticks;
    if (units == RulerUnits::Plain) {
        for (const RulerTick& t : RulerTicks(image.height(), curveHeight))
            ticks.push_back({t.y, QString::number(t.label)});
    } else {
        ticks = FreqRulerTicks(image.height(), curveHeight, units, scale);
    }
    if (ticks.empty())
        return;

    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kRulerLabelColor));
    const int textHeight = QFontMetrics(font).height();
    for (const FreqRulerTick& t : ticks) {
        p.fillRect(QRect(0, t.y, 6, 1), QColor::fromRgba(kRulerTickColor));
        p.drawText(QRect(6, t.y - 5, image.width() - 6, textHeight), Qt::AlignLeft | Qt::AlignTop, t.label);
    }
}

}  // namespace vocalith
