#ifndef FRAMEBLIT_H
#define FRAMEBLIT_H

#include <QPoint>
#include <QRect>
#include <QRgb>

class QImage;
class QPainter;

// Copies opaque pixels 1:1 straight into the image a raster painter paints
// on (a widget's backing store), or fills it with an opaque colour, where
// drawing would only copy or fill:
// the painter's transform a whole-pixel translation, no clip, opacity or
// composition mode of its own, and both images holding 0xffRRGGBB pixels.
// Large copies are written with streaming stores where the processor has
// them, so that the frame's bytes go to memory without first being read
// into the cache: a repaint of the whole view costs about what a memcpy of
// one frame does. The first write to a frame goes through the cache, a large
// one in bands on a few threads at once, whose first writes to its pages the
// kernel serves side by side.
class FrameBlit
{
public:
    // Copies the source pixels from sourceTopLeft onto target, a rectangle
    // in the painter's coordinates, within the painter's system clip.
    // False, having copied nothing, where the painter's state or device
    // does not allow it: the caller draws the image instead.
    static bool copy(QPainter &painter, const QRect &target, const QImage &source,
                     const QPoint &sourceTopLeft);

    // Copies the source pixels from sourceTopLeft magnified zoom times, each
    // onto zoom x zoom pixels of target (whose size is a multiple of zoom),
    // as drawing them scaled without smoothing would.
    static bool magnify(QPainter &painter, const QRect &target, const QImage &source,
                        const QPoint &sourceTopLeft, int zoom);

    // Fills target, a rectangle in the painter's coordinates, with an opaque
    // colour, within the painter's system clip, as copy() would copy it.
    static bool fill(QPainter &painter, const QRect &target, QRgb colour);

    // At least this many bytes in one copy or fill go as streaming stores.
    static constexpr qsizetype StreamingBytes = qsizetype(128) << 10;
};

#endif // FRAMEBLIT_H
