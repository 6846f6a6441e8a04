#ifndef POINTERRING_H
#define POINTERRING_H

#include "canvas/frameblit.h"

#include <QColor>
#include <QImage>
#include <QPoint>

class QPainter;

// The ring at the pointer: a circle of 16 x 16 view pixels from (x - 8, y -
// 8) to (x + 7, y + 7), a one-device-pixel outline. Where the screen's pixel
// ratio is a whole number and the colour opaque, the ring is drawn once into
// an image and blitted after that (the same pixels: an outline of whole
// pixels does not depend on where it is drawn); otherwise it is drawn each
// time. At ratio 1 the image's opaque pixels are written straight into
// the frame where the painter allows it (see FrameBlit::stamp).
class PointerRing
{
public:
    static constexpr int Radius = 8;

    // Draws the ring around centre (view coordinates) with painter, whose
    // transformation maps view pixels to device pixels at ratio.
    void draw(QPainter &painter, const QPoint &centre, const QColor &colour, qreal ratio);
    // Writes the ring straight into a frame of pixel ratio 1 (view pixels),
    // the same pixels; false, having written nothing, where it cannot be
    // written so (a colour not opaque): the caller draws it.
    bool stamp(const FrameBlit::Frame &frame, const QPoint &centre, const QColor &colour);

private:
    static void drawOutline(QPainter &painter, const QPoint &centre);
    // Draws the sprite for colour at ratio unless it is drawn; false where
    // there is no memory for it.
    bool makeSprite(const QColor &colour, qreal ratio);

    QImage sprite;
    QColor spriteColour;
    bool spriteStamped = false; // the sprite's pixels are opaque or transparent, at ratio 1
};

#endif // POINTERRING_H
