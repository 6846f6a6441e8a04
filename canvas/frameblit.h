#ifndef FRAMEBLIT_H
#define FRAMEBLIT_H

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>

class QImage;
class QPaintDevice;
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
    // Where pixels are written straight: an image of 0xffRRGGBB pixels, the
    // shift from the writer's coordinates to the image's, and the clip in the
    // image's (empty for none).
    struct Frame
    {
        QImage *image = nullptr;
        QPoint offset;
        QRegion clip;
    };
    // The frame a raster painter paints on, with its system clip, where its
    // state allows writing it straight (see above).
    static bool frameOf(QPainter &painter, Frame *frame);
    // The frame a widget's paint event draws on: the device and the offset
    // QWidget::redirected() gives while Qt paints the widget, where that is
    // an image of pixel ratio 1 with no painter open on it, clipped to what
    // Qt repaints. What a painter opened on the widget then would do, short
    // of its set-up.
    static bool frameOf(QPaintDevice *device, const QPoint &redirection, Frame *frame);

    // Copies the source pixels from sourceTopLeft onto target, a rectangle
    // in the painter's coordinates, within the painter's system clip.
    // False, having copied nothing, where the painter's state or device
    // does not allow it: the caller draws the image instead. Each function
    // also writes into a frame found before, false then only for a source or
    // a target it cannot take.
    static bool copy(QPainter &painter, const QRect &target, const QImage &source,
                     const QPoint &sourceTopLeft);
    static bool copy(const Frame &frame, const QRect &target, const QImage &source,
                     const QPoint &sourceTopLeft);

    // Copies the source pixels from sourceTopLeft magnified zoom times, each
    // onto zoom x zoom pixels of target (whose size is a multiple of zoom),
    // as drawing them scaled without smoothing would.
    static bool magnify(QPainter &painter, const QRect &target, const QImage &source,
                        const QPoint &sourceTopLeft, int zoom);
    static bool magnify(const Frame &frame, const QRect &target, const QImage &source,
                        const QPoint &sourceTopLeft, int zoom);

    // Fills target, a rectangle in the painter's coordinates, with an opaque
    // colour, within the painter's system clip, as copy() would copy it.
    static bool fill(QPainter &painter, const QRect &target, QRgb colour);
    static bool fill(const Frame &frame, const QRect &target, QRgb colour);

    // Copies the opaque pixels of sprite (premultiplied ARGB) 1:1 onto the
    // painter's coordinates from topLeft, within the painter's system clip,
    // and leaves the frame as it was under the others: as drawing a sprite of
    // only opaque and transparent pixels would.
    static bool stamp(QPainter &painter, const QPoint &topLeft, const QImage &sprite);
    static bool stamp(const Frame &frame, const QPoint &topLeft, const QImage &sprite);

    // At least this many bytes in one copy or fill go as streaming stores.
    static constexpr qsizetype StreamingBytes = qsizetype(128) << 10;
};

#endif // FRAMEBLIT_H
