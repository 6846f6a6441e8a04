#ifndef IMAGEDIFF_H
#define IMAGEDIFF_H

#include <QImage>
#include <QRect>
#include <QString>

// The first pixel of area where two 32-bit images differ, as a failure
// message; empty where they are the same.
inline QString firstDifference(const QImage &actual, const QImage &expected, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = reinterpret_cast<const QRgb *>(actual.constScanLine(y))[x];
            const QRgb e = reinterpret_cast<const QRgb *>(expected.constScanLine(y))[x];
            if (a != e)
                return QStringLiteral("at (%1, %2): %3, expected %4")
                        .arg(x)
                        .arg(y)
                        .arg(a, 8, 16, QLatin1Char('0'))
                        .arg(e, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

// The bounding rectangle of the pixels that differ from colour.
inline QRect boundsOfPixelsOtherThan(const QImage &image, QRgb colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

inline QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size differs");
    return firstDifference(actual, expected, actual.rect());
}

#endif // IMAGEDIFF_H
