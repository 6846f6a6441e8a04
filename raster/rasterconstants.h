#ifndef RASTERCONSTANTS_H
#define RASTERCONSTANTS_H

#include <QImage>

// The constants every room shares, so that no room keeps a copy of its own:
// the pixel format of every layer, the side of the tiles the history, the
// journal and the stroke renderer cut layers into, the most pixels a layer may
// have a side, and how many layers a new picture starts with.
namespace Raster {
inline constexpr QImage::Format LayerFormat = QImage::Format_ARGB32_Premultiplied;
inline constexpr int TileSize = 64;
inline constexpr int MaxSide = 1000000;
inline constexpr int StartLayerCount = 5;
} // namespace Raster

#endif // RASTERCONSTANTS_H
