#ifndef POINTERRING_H
#define POINTERRING_H

#include <QColor>
#include <QImage>
#include <QPoint>

class QPainter;

// The ring at the pointer: a circle of 16 x 16 view pixels from (x - 8, y -
// 8) to (x + 7, y + 7), a one-device-pixel outline. Where the screen's pixel
// ratio is a whole number and the colour opaque, the ring is drawn once into
// an image and blitted after that (the same pixels: an outline of whole
// pixels does not depend on where it is drawn); otherwise it is drawn each
// time.
class PointerRing
{
public:
    static constexpr int Radius = 8;

    // Draws the ring around centre (view coordinates) with painter, whose
    // transformation maps view pixels to device pixels at ratio.
    void draw(QPainter &painter, const QPoint &centre, const QColor &colour, qreal ratio);

private:
    static void drawOutline(QPainter &painter, const QPoint &centre);

    QImage sprite;
    QColor spriteColour;
};

#endif // POINTERRING_H
