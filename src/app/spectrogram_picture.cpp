#include "app/spectrogram_picture.h"

#include "editor/curve_render.h"
#include "model/synth_law.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vocalith {

double RowHz(int row, int height, FreqScale scale) { return SynthValueToHz(FreqValueAtRow(row, height, scale)); }

QImage SpectrogramPicture(const Spectrogram& sg, const SourceLink& link, int frameCount, QSize size, int opacityPercent,
                          FreqScale scale)
{
    if (sg.empty() || size.isEmpty() || frameCount < 2)
        return {};
    const int W = size.width();
    const int H = size.height();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);

    // Where each row reads between two bins, and which column each pixel column reads.
    struct RowBin {
        int bin;
        std::uint32_t weight;   // of the upper bin, of 256
    };
    std::vector<RowBin> rows(static_cast<std::size_t>(H));
    for (int y = 0; y < H; ++y) {
        const double b = RowHz(y, H, scale) / sg.binHz;
        if (b >= sg.bins - 1) {
            rows[static_cast<std::size_t>(y)] = {-1, 0};
            continue;
        }
        const int b0 = static_cast<int>(b);
        rows[static_cast<std::size_t>(y)] = {b0, static_cast<std::uint32_t>(std::lround((b - b0) * 256))};
    }
    const std::uint32_t opacity = static_cast<std::uint32_t>(std::clamp(opacityPercent, 0, 100) * 256 / 100);
    std::vector<long> columns(static_cast<std::size_t>(W), -1);   // offset of the column's cells
    for (int x = 0; x < W; ++x) {
        // The inverse of the frame-to-x law, at the pixel's centre.
        const double frame = (x + 0.5) * (frameCount - 1) / W;
        const double seconds = SourceSecondsAt(link, frame) - link.start;
        const long column = std::lround((seconds - sg.firstTime) / sg.timeStep);
        if (column >= 0 && column < sg.columns)
            columns[static_cast<std::size_t>(x)] = column * sg.bins;
    }
    for (int y = 0; y < H; ++y) {
        const RowBin& r = rows[static_cast<std::size_t>(y)];
        if (r.bin < 0)
            continue;
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint8_t* cells = sg.level.data() + r.bin;
        for (int x = 0; x < W; ++x) {
            const long at = columns[static_cast<std::size_t>(x)];
            if (at < 0)
                continue;
            const std::uint32_t level = (cells[at] * (256 - r.weight) + cells[at + 1] * r.weight) >> 8;
            const std::uint32_t a = (level * opacity) >> 8;
            if (a == 0)
                continue;
            // Premultiplied light grey, a little cool.
            const std::uint32_t rg = (a * 230) >> 8;
            line[x] = (a << 24) | (rg << 16) | (rg << 8) | ((a * 240) >> 8);
        }
    }
    return image;
}

}  // namespace vocalith
