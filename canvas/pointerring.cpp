/*
 * Puts a ring outline on a painter or directly into a frame. Both ways share one cached sprite,
 * redrawn when the colour or pixel ratio asked for differs from the last. After each redraw its
 * pixels are checked, and that result decides whether they may be written without blending.
 */
#include "canvas/pointerring.h"

#include "canvas/frameblit.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

void PointerRing::drawOutline(QPainter &painter, const QPoint &centre)
{
    // Inscribed in 15 x 15, the outline covers 16 x 16 pixels.
    painter.drawEllipse(
            QRect(centre - QPoint(Radius, Radius), QSize(2 * Radius - 1, 2 * Radius - 1)));
}

bool PointerRing::makeSprite(const QColor &colour, qreal ratio)
{
    // A sprite that failed to allocate is null, so the next call tries again.
    if (!sprite.isNull() && spriteColour == colour && sprite.devicePixelRatio() == ratio)
        return true;
    const int side = 2 * Radius * int(ratio);
    sprite = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    if (sprite.isNull())
        return false;
    sprite.fill(Qt::transparent);
    // Set before the painter opens, so that the outline, given in view pixels, fills the sprite:
    // at ratio 2, 16 view pixels span 32.
    sprite.setDevicePixelRatio(ratio);
    QPainter image(&sprite);
    image.setPen(QPen(colour, 0));
    image.setBrush(Qt::NoBrush);
    drawOutline(image, QPoint(Radius, Radius));
    image.end();
    spriteColour = colour;
    // Drawn opaque on whole pixels, the outline leaves every pixel opaque or
    // transparent: written straight into the frame, it is the same.
    spriteStamped = ratio == 1;
    // The first row holding a partly transparent pixel ends the scan and rules out stamping.
    for (int y = 0; spriteStamped && y < sprite.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(sprite.constScanLine(y));
        spriteStamped = std::all_of(line, line + sprite.width(), [](QRgb pixel) {
            return qAlpha(pixel) == 0 || qAlpha(pixel) == 255;
        });
    }
    return true;
}

void PointerRing::draw(QPainter &painter, const QPoint &centre, const QColor &colour, qreal ratio)
{
    // A ratio such as 1.5 is drawn directly, as is a rotated or sheared painter, whose type ranks
    // above TxScale.
    const bool wholeRatio = ratio >= 1 && ratio <= 16 && std::round(ratio) == ratio;
    if (!wholeRatio || colour.alpha() != 255 || painter.testRenderHint(QPainter::Antialiasing)
        || painter.transform().type() > QTransform::TxScale) {
        painter.setPen(QPen(colour, 0));
        painter.setBrush(Qt::NoBrush);
        drawOutline(painter, centre);
        return;
    }
    if (!makeSprite(colour, ratio))
        return;
    const QPoint topLeft = centre - QPoint(Radius, Radius);
    if (!spriteStamped || !FrameBlit::stamp(painter, topLeft, sprite))
        painter.drawImage(topLeft, sprite);
}

bool PointerRing::stamp(const FrameBlit::Frame &frame, const QPoint &centre, const QColor &colour)
{
    // This asks for ratio 1, so it replaces a sprite that draw() left at another ratio.
    if (colour.alpha() != 255 || !makeSprite(colour, 1) || !spriteStamped)
        return false;
    return FrameBlit::stamp(frame, centre - QPoint(Radius, Radius), sprite);
}
