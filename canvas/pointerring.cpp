#include "canvas/pointerring.h"

#include <QPainter>
#include <QPen>

#include <cmath>

void PointerRing::drawOutline(QPainter &painter, const QPoint &centre)
{
    // Inscribed in 15 x 15, the outline covers 16 x 16 pixels.
    painter.drawEllipse(
            QRect(centre - QPoint(Radius, Radius), QSize(2 * Radius - 1, 2 * Radius - 1)));
}

void PointerRing::draw(QPainter &painter, const QPoint &centre, const QColor &colour, qreal ratio)
{
    const bool wholeRatio = ratio >= 1 && ratio <= 16 && std::round(ratio) == ratio;
    if (!wholeRatio || colour.alpha() != 255 || painter.testRenderHint(QPainter::Antialiasing)
        || painter.transform().type() > QTransform::TxScale) {
        painter.setPen(QPen(colour, 0));
        painter.setBrush(Qt::NoBrush);
        drawOutline(painter, centre);
        return;
    }
    if (sprite.isNull() || spriteColour != colour || sprite.devicePixelRatio() != ratio) {
        const int side = 2 * Radius * int(ratio);
        sprite = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        if (sprite.isNull())
            return;
        sprite.fill(Qt::transparent);
        sprite.setDevicePixelRatio(ratio);
        QPainter image(&sprite);
        image.setPen(QPen(colour, 0));
        image.setBrush(Qt::NoBrush);
        drawOutline(image, QPoint(Radius, Radius));
        image.end();
        spriteColour = colour;
    }
    painter.drawImage(centre - QPoint(Radius, Radius), sprite);
}
