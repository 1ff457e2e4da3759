#include "wandering_curves.h"
#include "editor/curve_render.h"
#include "editor/time_ruler.h"
#include "model/synth_law.h"
#include "qpainter_reference.h"
#include "test_support.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>

namespace vocalith {
namespace {

// A 512-frame document with no loop band; 1022 pixels wide puts frame f at x = 2f.
constexpr int kWide = 1022;

TFSeq PlainDoc(int frameFormat = 3)
{
    TFSeq doc = test::TemplateFSeq();
    FSeqSetHeader(doc, HeaderField::FrameFormat, frameFormat);
    FSeqSetHeader(doc, HeaderField::LoopStart, 0);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 0);
    return doc;
}

QImage Render(const CurveScene& scene, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    RenderFSeqCurves(image, scene);
    return image;
}

CurveScene Scene(const TFSeq& doc, bool hq, int selStart = 0, int selEnd = 0)
{
    CurveScene s;
    s.doc = &doc;
    s.HighQualityDisplay = hq;
    s.SelStart = selStart;
    s.SelEnd = selEnd;
    return s;
}

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y); }

TEST(CurveRenderCoordinates, MapFramesAndValuesToPixels)
{
    EXPECT_EQ(FrameToX(0, 635, 128), 0);
    EXPECT_EQ(FrameToX(127, 635, 128), 635);   // one pixel right of the last column
    EXPECT_EQ(FrameToX(100, 1022, 512), 200);
    EXPECT_EQ(FrameToX(1, 100, 512), 0);        // truncates
    for (int h : {1, 2, 16, 269, 1080, 8192}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(FreqToY(0, h), h - 1);
        EXPECT_EQ(FreqToY(8191, h), h - 1);
        EXPECT_EQ(FreqToY(16383, h), h >= 2 ? 1 : 0);
        EXPECT_EQ(LevelToY(0, h), 0);
        EXPECT_EQ(LevelToY(127, h), 127 * h / 128);
    }
    EXPECT_EQ(FreqToY(12288, 100), 50);
}

TEST(CurveRenderBands, LoopBandColourAndSpan)
{
    struct Case {
        int loopStart, loopEnd;
        QRgb band;   // 0: no band
    };
    const Case cases[] = {
        {10, 100, 0xFF000066},
        {100, 10, 0xFF660000},
        {50, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopStart << ".." << c.loopEnd);
        TFSeq doc = PlainDoc();
        FSeqSetHeader(doc, HeaderField::LoopStart, c.loopStart);
        FSeqSetHeader(doc, HeaderField::LoopEnd, c.loopEnd);
        const QImage img = Render(Scene(doc, false, 400, 400), kWide, 40);
        for (int y : {0, 20, 39}) {
            EXPECT_EQ(At(img, 19, y), 0xFF000000u);
            EXPECT_EQ(At(img, 200, y), 0xFF000000u);
            for (int x : {20, 21, 111, 199})
                EXPECT_EQ(At(img, x, y), c.band ? c.band : 0xFF000000u) << x;
        }
    }
}

TEST(CurveRenderBands, SelectionBandIsGreyBlendedOverWhatIsThere)
{
    TFSeq doc = PlainDoc();
    FSeqSetHeader(doc, HeaderField::LoopStart, 0);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 320);
    for (auto [a, b] : {std::pair{300, 350}, std::pair{350, 300}}) {
        const QImage img = Render(Scene(doc, false, a, b), kWide, 30);
        for (int y : {0, 29}) {
            EXPECT_EQ(At(img, 600, y), 0xFFFFFFFFu);           // start line
            EXPECT_EQ(At(img, 602, y), qRgb(80, 80, 131));      // over the blue loop band
            EXPECT_EQ(At(img, 650, y), qRgb(80, 80, 80));       // over black: 160 x 128 / 255
            EXPECT_EQ(At(img, 699, y), qRgb(80, 80, 80));
            EXPECT_EQ(At(img, 700, y), 0xFF000000u);
            EXPECT_EQ(At(img, 598, y), 0xFF000066u);
        }
    }
    // An empty selection shows the line alone.
    const QImage img = Render(Scene(doc, false, 450, 450), kWide, 30);
    EXPECT_EQ(At(img, 900, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(img, 901, 10), 0xFF000000u);
    EXPECT_EQ(At(img, 899, 10), 0xFF000000u);
}

TEST(CurveRenderBands, TrackerPatternBandAndBoundaries)
{
    TFSeq doc = PlainDoc();
    CurveScene scene = Scene(doc, false, 500, 500);
    scene.trackerPattern = 2;   // frames 64..127
    const int h = 30;
    const QImage img = Render(scene, kWide, h);
    const QRgb olive = 0xFF808040;
    EXPECT_EQ(At(img, 130, 0), olive);
    EXPECT_EQ(At(img, 254, h - 2), olive);
    EXPECT_EQ(At(img, 255, 5), 0xFF000000u);        // band stops one pixel short
    EXPECT_EQ(At(img, 200, h - 1), 0xFF000000u);    // and above the last row
    for (int m = 1; m <= 7; ++m) {
        EXPECT_EQ(At(img, 128 * m, 0), olive) << m;
        EXPECT_EQ(At(img, 128 * m, h - 1), olive) << m;
        EXPECT_EQ(At(img, 128 * m + 1, h - 1), 0xFF000000u) << m;
    }
    EXPECT_EQ(At(img, 1020, h - 1), 0xFF000000u);

    // A pattern beyond the sequence draws nothing but the boundaries.
    scene.trackerPattern = 20;
    const QImage far = Render(scene, kWide, h);
    EXPECT_EQ(At(far, 130, 0), 0xFF000000u);
    EXPECT_EQ(At(far, 128, 0), olive);
}

TEST(CurveRenderCurves, FrequencyScaleEndsOnBottomRowAndRowOne)
{
    // The pitch curve alone, as a flat line; odd columns lie between frame points.
    const QRgb pitchOverBlack = qRgb(208, 83, 83);   // (255, 102, 102) at alpha 208
    for (int h : {40, 300}) {
        for (auto [value, row] : {std::pair{100, h - 1}, std::pair{8191, h - 1}, std::pair{16383, 1}}) {
            SCOPED_TRACE(testing::Message() << "h " << h << " value " << value);
            TFSeq doc = PlainDoc();
            for (int f = 0; f < 512; ++f)
                FSeqSetPitch(doc, f, value);
            CurveScene scene = Scene(doc, false, 0, 0);
            scene.curves.set(kPitchCurve);
            const QImage img = Render(scene, kWide, h);
            for (int x : {101, 555, 1019}) {
                EXPECT_EQ(At(img, x, row), pitchOverBlack) << x;
                EXPECT_EQ(At(img, x, row - 1), 0xFF000000u) << x;
                if (row + 1 < h) {
                    EXPECT_EQ(At(img, x, row + 1), 0xFF000000u) << x;
                }
            }
            if (row == 1) {
                EXPECT_EQ(At(img, 555, 0), 0xFF000000u);
            }
        }
    }
}

TEST(CurveRenderCurves, NothingCheckedWithoutHighQualityShowsOnlyBands)
{
    TFSeq doc = PlainDoc();
    std::mt19937 rng(7);
    for (int f = 0; f < 512; ++f) {
        FSeqSetPitch(doc, f, static_cast<int>(rng() % 16384));
        for (int op = 0; op < 8; ++op) {
            FSeqSetVFreq(doc, f, op, static_cast<int>(rng() % 16129));
            FSeqSetVLevel(doc, f, op, static_cast<int>(rng() % 128));
        }
    }
    FSeqSetHeader(doc, HeaderField::LoopStart, 100);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 200);
    const QImage img = Render(Scene(doc, false, 150, 300), 700, 120);
    const std::set<QRgb> allowed = {0xFF000000u, 0xFF000066u, 0xFFFFFFFFu, qRgb(80, 80, 80), qRgb(80, 80, 131)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            ASSERT_EQ(At(img, x, y), At(img, x, 0)) << x << "," << y;
            ASSERT_TRUE(allowed.count(At(img, x, y))) << std::hex << At(img, x, y);
        }
}

// Each curve on its own row: flat lines 6 rows apart in a 256-row area.
struct RowDoc {
    TFSeq doc = PlainDoc();
    int row[kCurveCount];
    RowDoc()
    {
        const int h = 256;
        for (int c = 0; c < kCurveCount; ++c) {
            row[c] = 10 + 6 * c;
            const bool level = c < 32 && (c / 8 == 1 || c / 8 == 3);
            const int value = level ? row[c] * 128 / h : (2 * h - row[c]) * 8192 / h;
            for (int f = 0; f < 512; ++f) {
                const int op = c % 8;
                switch (c == kPitchCurve ? 4 : c / 8) {
                case 0: FSeqSetVFreq(doc, f, op, value); break;
                case 1: FSeqSetVLevel(doc, f, op, value); break;
                case 2: FSeqSetUFreq(doc, f, op, value); break;
                case 3: FSeqSetULevel(doc, f, op, value); break;
                default: FSeqSetPitch(doc, f, value); break;
                }
            }
        }
    }
};

TEST(CurveRenderCurves, HighQualityShowsFaintGhostsOverTheRamp)
{
    const RowDoc rd;
    CurveScene scene = Scene(rd.doc, true, 0, 0);
    scene.curves.set(3);   // one selected curve among the ghosts
    const QImage img = Render(scene, kWide, 256);
    const int x = 501;
    for (int c = 0; c < kCurveCount; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(CurveValueToY(c, CurveValue(rd.doc, c, 0), 256), rd.row[c]);
        const QRgb color = CurveColor(c);
        const int alpha = c == 3 ? 208 : 16;
        const QRgb px = At(img, x, rd.row[c]);
        // The ramp is pure blue, so red and green come from the curve alone.
        EXPECT_NEAR(qRed(px), qRed(color) * alpha / 255.0, 1.0);
        EXPECT_NEAR(qGreen(px), qGreen(color) * alpha / 255.0, 1.0);
        EXPECT_EQ(qAlpha(px), 255);
        const QRgb between = At(img, x, rd.row[c] + 3);
        EXPECT_EQ(qRed(between), 0);
        EXPECT_EQ(qGreen(between), 0);
    }
    // The ramp: black at the top, rising to blue (0, 0, 254) x 96 / 255 at the bottom.
    EXPECT_EQ(At(img, x, 0), qRgb(0, 0, 0));
    EXPECT_NEAR(qBlue(At(img, x, 255)), 254 * 96 / 255.0, 1.0);
    int last = -1;
    for (int y = 0; y < 256; y += 3) {
        const int b = qBlue(At(img, 1020, y));
        EXPECT_GE(b, last) << y;
        last = b;
    }
}

TEST(CurveRenderCurves, LastFrameBeyondTheRightEdgeIsClipped)
{
    // 128 frames in 635 pixels: frame 127 lands on x = 635, outside the bitmap.
    TFSeq doc = PlainDoc(0);
    for (int f = 0; f < 128; ++f)
        FSeqSetVLevel(doc, f, 0, f < 127 ? 64 : 0);
    CurveScene scene = Scene(doc, false, 0, 0);
    scene.curves.set(8);
    const QImage img = Render(scene, 635, 128);
    // The last segment climbs from row 64 at x = 630 to row 0 at x = 635.
    int drawn = 0;
    for (int y = 0; y < 64; ++y)
        drawn += At(img, 634, y) != 0xFF000000u;
    EXPECT_GT(drawn, 5);
}

TEST(CurveRenderLook, MatchesQPainterAntialiasedPolylines)
{
    // A busy scene drawn both ways: our rasterizer and QPainter's own.
    TFSeq doc = PlainDoc();
    test::FillWanderingCurves(doc, 11, true);
    FSeqSetHeader(doc, HeaderField::LoopStart, 40);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 300);
    for (bool hq : {false, true}) {
        for (QSize size : {QSize(640, 360), QSize(403, 211)}) {
            SCOPED_TRACE(testing::Message() << "hq " << hq << " " << size.width() << "x" << size.height());
            CurveScene scene = Scene(doc, hq, 200, 90);
            scene.trackerPattern = 3;
            for (int c : {0, 5, 9, 17, 30, 32})
                scene.curves.set(c);
            QImage ours(size, QImage::Format_ARGB32_Premultiplied);
            QImage theirs(size, QImage::Format_ARGB32_Premultiplied);
            RenderFSeqCurves(ours, scene);
            test::RenderFSeqCurvesWithQPainter(theirs, scene);
            // Only the stretched ramp may round differently.
            int worst = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = ours.pixel(x, y);
                    const QRgb b = theirs.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    worst = std::max(worst, d);
                }
            EXPECT_LE(worst, hq ? 1 : 0);
        }
    }
}

TEST(CurveRenderLines, RubberBandIsClippedToTheBitmap)
{
    QImage img(100, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(0xFF000000);
    DrawLineAA(img, QPoint(-5000, -4000), QPoint(50, 40), 0xC0FFFF80);
    DrawLineAA(img, QPoint(50, 40), QPoint(99999, 40), 0xC0FFFF80);
    EXPECT_NE(img.pixel(25, 20), 0xFF000000u);
    EXPECT_NE(img.pixel(99, 40), 0xFF000000u);
    EXPECT_EQ(img.pixel(99, 41), 0xFF000000u);
    EXPECT_EQ(img.pixel(10, 40), 0xFF000000u);

    // Both ends covered in full: the same colour as mid-line.
    QImage band(100, 80, QImage::Format_ARGB32_Premultiplied);
    band.fill(0xFF000000);
    DrawLineAA(band, QPoint(20, 30), QPoint(60, 30), 0xC0FFFF80);
    EXPECT_EQ(band.pixel(20, 30), band.pixel(40, 30));
    EXPECT_EQ(band.pixel(60, 30), band.pixel(40, 30));
    EXPECT_EQ(band.pixel(19, 30), 0xFF000000u);
    EXPECT_EQ(band.pixel(61, 30), 0xFF000000u);
}

// A redraw of some columns puts there exactly what a whole redraw puts
// there, and touches no other column: with and without the ramp, with a
// tracker band and a backdrop, at the edges and past them.
TEST(CurveRenderColumns, EqualTheWholeRedrawAndLeaveTheRestAlone)
{
    TFSeq doc = PlainDoc();
    test::FillWanderingCurves(doc, 3, true);
    FSeqSetHeader(doc, HeaderField::LoopStart, 40);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 300);
    const QSize size(403, 211);
    QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(9);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = static_cast<int>(rng() % 256);
            const int v = a ? static_cast<int>(rng() % static_cast<unsigned>(a + 1)) : 0;
            backdrop.setPixel(x, y, qRgba(v, v, a / 2, a));
        }
    const std::pair<int, int> ranges[] = {{0, 1}, {0, 37}, {100, 101}, {137, 190}, {395, 403}, {-5, 10}, {400, 500}, {0, 403}, {50, 50}};
    for (const bool hq : {false, true}) {
        for (const bool withBackdrop : {false, true}) {
            CurveScene scene = Scene(doc, hq, 200, 90);
            scene.trackerPattern = 3;
            for (int c : {0, 5, 9, 17, 30, 32})
                scene.curves.set(c);
            if (withBackdrop)
                scene.backdrop = &backdrop;
            const QImage whole = Render(scene, size.width(), size.height());
            for (const auto& [x0, x1] : ranges) {
                SCOPED_TRACE(testing::Message() << "hq " << hq << " backdrop " << withBackdrop << " columns " << x0 << ".." << x1);
                QImage part(size, QImage::Format_ARGB32_Premultiplied);
                part.fill(0xFF123456);
                RenderFSeqCurveColumns(part, scene, x0, x1);
                int wrong = 0;
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x)
                        wrong += part.pixel(x, y) != (x >= x0 && x < x1 ? whole.pixel(x, y) : 0xFF123456u);
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

// The backdrop is blended over the bands as QPainter blends a premultiplied
// picture over another.
TEST(CurveRenderColumns, BackdropBlendsAsQPainterDoes)
{
    TFSeq doc = PlainDoc();
    FSeqSetHeader(doc, HeaderField::LoopStart, 40);
    FSeqSetHeader(doc, HeaderField::LoopEnd, 300);
    const QSize size(203, 37);   // rows of 4 pixels and a few left over
    QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 rng(4);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = x % 7 == 0 ? 0 : static_cast<int>(rng() % 256);
            const auto v = [&] { return a ? static_cast<int>(rng() % static_cast<unsigned>(a + 1)) : 0; };
            backdrop.setPixel(x, y, qRgba(v(), v(), v(), a));
        }
    CurveScene scene = Scene(doc, false, 20, 120);   // bands only: no curve checked, no ghosts
    QImage expected = Render(scene, size.width(), size.height());
    {
        QPainter p(&expected);
        p.drawImage(0, 0, backdrop);
    }
    scene.backdrop = &backdrop;
    EXPECT_TRUE(Render(scene, size.width(), size.height()) == expected);
}

// The pieces LineCover gives hold every pixel the line changes, do not
// overlap, and stay few and far smaller than the bounding box of a long
// slanted line.
TEST(CurveRenderLines, LineCoverHoldsEveryPixelTheLineTouches)
{
    const std::pair<QPoint, QPoint> lines[] = {
        {{10, 10}, {10, 10}},   {{5, 40}, {200, 40}},   {{30, 2}, {30, 150}},   {{0, 0}, {159, 159}},
        {{150, 3}, {4, 120}},   {{3, 155}, {190, 149}}, {{100, 2}, {97, 157}},  {{-40, -30}, {250, 190}},
        {{190, 100}, {20, 101}},
    };
    for (const auto& [from, to] : lines) {
        SCOPED_TRACE(testing::Message() << from.x() << "," << from.y() << " to " << to.x() << "," << to.y());
        QImage img(200, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(0xFF000000);
        DrawLineAA(img, from, to, 0xC0FFFF80);
        const std::vector<QRect> cover = LineCover(from, to);
        EXPECT_LE(cover.size(), 16u);
        QRegion region;
        for (const QRect& r : cover) {
            EXPECT_FALSE(region.intersects(r));
            region += r;
        }
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) != 0xFF000000u) {
                    ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y;
                }
            }
        }
    }
    const std::vector<QRect> slanted = LineCover({0, 0}, {1900, 600});
    long long area = 0;
    for (const QRect& r : slanted)
        area += static_cast<long long>(r.width()) * r.height();
    EXPECT_LT(area, 1900LL * 600 / 8);
}

// What is drawn behind the frequency curves finds its rows through the
// inverse of their own value-to-row law.
TEST(CurveRenderCoordinates, FreqValueAtRowGivesTheRowBack)
{
    for (const int h : {16, 300, 700, 1080}) {
        SCOPED_TRACE(h);
        for (int y = 0; y < h - 1; ++y)
            EXPECT_EQ(FreqToY(static_cast<int>(std::lround(FreqValueAtRow(y, h))), h), y) << y;
    }
}

// The Hertz and Notes rulers put each label on the row where the curves draw
// that frequency; the time ruler steps in round seconds or frames.
TEST(RulerRender, HertzNotesAndTimeTicks)
{
    const int h = 600;
    std::vector<QString> labels;
    for (const FreqRulerTick& t : FreqRulerTicks(h, h, RulerUnits::Hertz)) {
        labels.push_back(t.label);
        const double hz = t.label.endsWith('k') ? t.label.chopped(1).toDouble() * 1000 : t.label.toDouble();
        EXPECT_EQ(t.y, FreqToY(HzToSynthValueClamped(hz, kMaxPitch), h)) << t.label.toStdString();
    }
    EXPECT_EQ(labels, (std::vector<QString>{"20", "50", "100", "200", "500", "1k", "2k", "3k", "5k", "10k"}))
        << "20 kHz lies too near the top edge";
    const auto notes = FreqRulerTicks(h, h, RulerUnits::Notes);
    ASSERT_FALSE(notes.empty());
    for (const FreqRulerTick& t : notes) {
        if (t.label == "C4") {
            EXPECT_EQ(t.y, FreqToY(HzToSynthValueClamped(261.6255653, kMaxPitch), h));
        }
    }

    struct Case {
        int offset, width, virtualWidth;
        bool frames;
        std::vector<std::pair<int, QString>> ticks;
    };
    // 512 frames of 7.904 ms: 4.04 s over the virtual width.
    const Case cases[] = {
        {0, 1000, 1000, false, {{0, "0.0 s"}, {124, "0.5 s"}, {248, "1.0 s"}, {371, "1.5 s"}, {495, "2.0 s"},
                                {619, "2.5 s"}, {743, "3.0 s"}, {867, "3.5 s"}, {990, "4.0 s"}}},
        {0, 1000, 1000, true, {{0, "0"}, {98, "50"}, {196, "100"}, {294, "150"}, {391, "200"}, {489, "250"},
                               {587, "300"}, {685, "350"}, {783, "400"}, {881, "450"}, {978, "500"}}},
        {3000, 1000, 8000, false, {{70, "1.55 s"}, {169, "1.60 s"}, {268, "1.65 s"}, {367, "1.70 s"}, {466, "1.75 s"},
                                   {565, "1.80 s"}, {664, "1.85 s"}, {763, "1.90 s"}, {862, "1.95 s"}, {961, "2.00 s"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, QString>> got;
        for (const TimeTick& t : TimeRulerTicks(c.offset, c.width, c.virtualWidth, 512, 7.904, c.frames))
            got.emplace_back(t.x, t.label);
        EXPECT_EQ(got, c.ticks) << c.offset << " " << c.frames;
    }
}

TEST(RulerRender, TicksAndLabels)
{
    struct Case {
        int rulerHeight, curveHeight;
        std::vector<std::pair<int, int>> ticks;   // (y, label)
    };
    const Case cases[] = {
        {160, 160, {{16, 9}, {32, 18}, {48, 27}, {64, 36}, {80, 45}, {96, 54}, {112, 63}, {128, 72}, {144, 81}}},
        // 90 / 4 x a: 22.5 and 67.5 round to the even neighbour.
        {64, 64, {{16, 22}, {32, 45}, {48, 68}}},
        {15, 15, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rulerHeight);
        std::vector<std::pair<int, int>> got;
        for (const RulerTick& t : RulerTicks(c.rulerHeight, c.curveHeight))
            got.emplace_back(t.y, t.label);
        EXPECT_EQ(got, c.ticks);
    }

    QImage img(kRulerWidth, 160, QImage::Format_ARGB32_Premultiplied);
    RenderRuler(img, 160);
    const QRgb background = qRgb(160, 150, 131);
    EXPECT_EQ(img.pixel(0, 0), background);
    EXPECT_EQ(img.pixel(0, 8), background);
    EXPECT_EQ(img.pixel(0, 152), background);
    for (int y = 16; y <= 144; y += 16) {
        SCOPED_TRACE(y);
        for (int x = 0; x <= 5; ++x)
            EXPECT_EQ(img.pixel(x, y), qRgb(238, 238, 238)) << x;
        EXPECT_EQ(img.pixel(2, y + 1), background);
        EXPECT_EQ(img.pixel(2, y - 1), background);
        // A white label starts at (6, y - 5).
        int bright = 0;
        for (int ly = y - 5; ly < y + 7; ++ly)
            for (int lx = 6; lx < kRulerWidth; ++lx)
                bright += qRed(img.pixel(lx, ly)) > 200 && qBlue(img.pixel(lx, ly)) > 200;
        EXPECT_GT(bright, 3);
        int leftOfLabel = 0;
        for (int ly = y - 5; ly < y + 7; ++ly)
            leftOfLabel += ly != y && img.pixel(3, ly) != background;
        EXPECT_EQ(leftOfLabel, 0);
    }
}

}  // namespace
}  // namespace vocalith
