#pragma once

// The curve area drawn with QPainter only: fills, a stretched ramp and one
// antialiased polyline per curve. The yardstick for RenderFSeqCurves: the look test
// compares the two pictures pixel by pixel, the benchmark their speed.

#include "editor/curve_render.h"
#include "model/transforms.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

namespace vocalith::test {

inline void RenderFSeqCurvesWithQPainter(QImage& image, const CurveScene& scene)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(image.size(), QImage::Format_ARGB32_Premultiplied);
    const int W = image.width();
    const int H = image.height();
    if (W <= 0 || H <= 0)
        return;
    image.fill(kBackgroundColor);
    if (!scene.doc)
        return;
    const TFSeq& doc = *scene.doc;
    const int FC = FSeqFrameCount(doc);
    auto X = [&](int frame) { return FrameToX(frame, W, FC); };
    auto columns = [&](int x0, int x1, int height) { return QRect(x0, 0, x1 - x0, height); };

    QPainter p(&image);
    const int loopStart = FSeqGetHeader(doc, HeaderField::LoopStart);
    const int loopEnd = FSeqGetHeader(doc, HeaderField::LoopEnd);
    if (loopStart < loopEnd)
        p.fillRect(columns(X(loopStart), X(loopEnd), H), QColor::fromRgba(kLoopBandColor));
    else if (loopEnd < loopStart)
        p.fillRect(columns(X(loopEnd), X(loopStart), H), QColor::fromRgba(kReversedLoopBandColor));

    const int selLo = std::min(scene.SelStart, scene.SelEnd);
    const int selHi = std::max(scene.SelStart, scene.SelEnd);
    if (selLo < selHi)
        p.fillRect(columns(X(selLo), X(selHi), H), QColor::fromRgba(kSelectionBandColor));
    p.fillRect(QRect(X(selLo), 0, 1, H), QColor::fromRgba(kSelectionLineColor));

    if (scene.trackerPattern) {
        const int pat = *scene.trackerPattern;
        const int x0 = X((pat - 1) * 64);
        const int x1 = X(pat * 64) - 1;
        if (x0 < x1)
            p.fillRect(columns(x0, x1, H - 1), QColor::fromRgba(kTrackerColor));
        for (int m = 1; m < FC / 64; ++m)
            p.fillRect(QRect(X(m * 64), 0, 1, H), QColor::fromRgba(kTrackerColor));
    }

    if (scene.HighQualityDisplay) {
        static const QImage ramp = MakeBackgroundRamp();
        p.setOpacity(kRampMasterAlpha / 255.0);
        p.drawImage(QRect(0, 0, W, H), ramp);
        p.setOpacity(1.0);
    }

    // Pixel centres sit at half coordinates for QPainter.
    p.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line(FC + 1);
    for (const int curve : kCurveOrder) {
        const bool selected = scene.curves.test(curve);
        if (!selected && !scene.HighQualityDisplay)
            continue;
        const int alpha = selected ? kSelectedCurveAlpha : kGhostCurveAlpha;
        QPen pen(QColor::fromRgba((static_cast<QRgb>(alpha) << 24) | CurveColor(curve)), 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        line[0] = QPointF(0.5, H / 2 + 0.5);
        for (int f = 0; f < FC; ++f)
            line[f + 1] = QPointF(X(f) + 0.5, CurveValueToY(curve, CurveValue(doc, curve, f), H) + 0.5);
        p.drawPolyline(line);
    }
}

}  // namespace vocalith::test
