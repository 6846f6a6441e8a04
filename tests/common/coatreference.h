#ifndef COATREFERENCE_H
#define COATREFERENCE_H

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cstdlib>

// A stroke as one coat, drawn by Qt: the layer before it with one polyline
// through the stroke's layer points, round caps and joins, in the tool's
// composition mode. Its coverage is sampled 8 x 8 times a pixel without
// antialiasing, so that where the polyline overlaps itself a pixel is covered
// by the union once (Qt's antialiased fill adds the coverage of overlapping
// edges up).
struct CoatReference
{
    QImage image;
    QImage coverage; // Format_Grayscale8: samples covered, 0 to 64
};

inline CoatReference polylineReference(const QImage &before, const QList<QPointF> &points,
                                       qreal width, const QColor &colour, int tool)
{
    constexpr int Samples = 8;
    QImage fine(before.size() * Samples, QImage::Format_ARGB32_Premultiplied);
    fine.fill(Qt::transparent);
    {
        QPainter painter(&fine);
        painter.scale(Samples, Samples);
        painter.setPen(
                QPen(Qt::black, qMax(width, qreal(1)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
        if (points.size() == 1)
            path.lineTo(points.first() + QPointF(1e-3, 0));
        painter.drawPath(path);
    }
    const QRgb rgb = colour.rgba();
    const qreal alpha = tool == QPainter::CompositionMode_SourceOver ? qAlpha(rgb) / 255.0 : 1.0;
    QImage mask(before.size(), QImage::Format_ARGB32_Premultiplied); // coverage as alpha
    QImage paint(before.size(), QImage::Format_ARGB32_Premultiplied);
    QImage samples(before.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            int inside = 0;
            for (int v = 0; v < Samples; ++v) {
                const auto *line
                        = reinterpret_cast<const QRgb *>(fine.constScanLine(y * Samples + v));
                for (int u = 0; u < Samples; ++u)
                    inside += qAlpha(line[x * Samples + u]) != 0;
            }
            samples.scanLine(y)[x] = uchar(inside);
            const qreal coverage = qreal(inside) / (Samples * Samples);
            const int weight = qRound(coverage * alpha * 255);
            mask.setPixel(x, y, qRgba(0, 0, 0, weight));
            const QRgb source = tool == QPainter::CompositionMode_Source
                    ? qPremultiply(rgb)
                    : (rgb | 0xff000000u); // pencil: the opaque colour at the weight
            paint.setPixel(x, y,
                           qRgba(qRed(source) * weight / 255, qGreen(source) * weight / 255,
                                 qBlue(source) * weight / 255, qAlpha(source) * weight / 255));
        }
    }
    // paint * weight + before * (1 - weight): out the weight, then add.
    QImage expected = before.copy();
    QPainter painter(&expected);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(0, 0, mask);
    if (tool != QPainter::CompositionMode_Clear) {
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.drawImage(0, 0, paint);
    }
    painter.end();
    return {expected, samples};
}

// Where actual differs from a coat reference by more than the two ways of
// antialiasing explain, as a failure message; empty where it does not. Off
// the polyline a pixel matches within 28. Within its body (every sample of a
// pixel and its neighbours covered) a pixel matches within 3, along its edges
// within 28, except where pieces of the stroke lie side by side or cross at a
// small angle: there a pixel gets the strongest piece's coverage, not the
// union's, as the one-coat rule says, so up to 1 % of the body and 3 % of the
// edge pixels (and a pixel or two more) may be weaker.
inline QString coatMismatch(const QImage &actual, const CoatReference &reference)
{
    int body = 0, offBody = 0, edges = 0, offEdges = 0;
    const auto covered = [&](int x, int y) { return reference.coverage.constScanLine(y)[x]; };
    for (int y = 0; y < actual.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *e = reinterpret_cast<const QRgb *>(reference.image.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            int difference = 0;
            for (int shift = 0; shift < 32; shift += 8)
                difference = std::max(
                        difference,
                        std::abs(int((a[x] >> shift) & 0xff) - int((e[x] >> shift) & 0xff)));
            bool deep = true;
            for (int v = std::max(0, y - 1); v <= std::min(actual.height() - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(actual.width() - 1, x + 1); ++u)
                    deep = deep && covered(u, v) == 64;
            if (deep) {
                ++body;
                offBody += difference > 3;
            } else if (covered(x, y) > 0) {
                ++edges;
                offEdges += difference > 28;
            } else if (difference > 28) {
                return QStringLiteral("(%1, %2) off the stroke: %3, expected %4")
                        .arg(x)
                        .arg(y)
                        .arg(a[x], 8, 16, QLatin1Char('0'))
                        .arg(e[x], 8, 16, QLatin1Char('0'));
            }
        }
    }
    if (offBody > body / 100 + 2 || offEdges > edges * 3 / 100 + 1)
        return QStringLiteral("%1 of %2 body pixels differ by more than 3, %3 of %4 edge pixels "
                              "by more than 28")
                .arg(offBody)
                .arg(body)
                .arg(offEdges)
                .arg(edges);
    return {};
}

#endif // COATREFERENCE_H
