#pragma once

// The source's spectrogram as the curve area shows it: one pixel per column
// and row of the zoomed bitmap, each column at the source time of the frame
// it shows, each row at the hertz the frequency curves give that row, so an
// operator's curve lies on the band of its formant.

#include "editor/curve_render.h"
#include "import/spectrogram.h"
#include "model/source_link.h"

#include <QImage>
#include <QSize>

namespace vocalith {

// Light grey over the dark curve area, the louder the more opaque; at
// opacityPercent 100 the loudest cell is fully opaque. Empty for an empty
// spectrogram or size.
QImage SpectrogramPicture(const Spectrogram& spectrogram, const SourceLink& link, int frameCount, QSize size,
                          int opacityPercent, FreqScale scale = {});

// The hertz the frequency scale gives the centre of a row of the curve area.
double RowHz(int row, int height, FreqScale scale = {});

}  // namespace vocalith
