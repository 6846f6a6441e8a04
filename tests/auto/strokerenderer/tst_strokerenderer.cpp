// The stroke renderer weighs a pixel only where its coat can change: each
// row's reach of a segment worked out, runs of fully covered pixels blended
// at once, the pixels the last piece covered fully left alone, several
// pixels weighed at once. Whatever the shortcut, the layer must be exactly
// what weighing every pixel of every piece by the coat's rule gives: the
// strongest weight a pixel got, blended once over its pre-stroke value.

#include "noiselayer.h"
#include "raster/tileset.h"
#include "stroke/strokerenderer.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <utility>

namespace {

struct Piece
{
    QPointF from, to;
    qreal width;
    QColor colour;
};

// Every pixel weighed for every piece.
class PlainCoat
{
public:
    explicit PlainCoat(const QImage &before)
        : before(before), layer(before.copy()), weights(before.width() * before.height(), 0)
    { }

    // The segment's coverage of a pixel along its distance d to the segment:
    // full within radius - 1/2, none beyond radius + 1/2, linear between;
    // below width 1 a one-pixel line at that fraction; times alpha for the
    // pencil, which paints its opaque colour, where the brush paints its
    // colour with alpha and the eraser nothing.
    void segment(const Piece &piece, QRgb rgb, int tool)
    {
        const float radius = float(qMax(piece.width, qreal(1))) / 2;
        const float thin = piece.width > 0 && piece.width < 1 ? float(piece.width) : 1.0f;
        float strength = 255.0f * thin;
        QRgb paint = 0;
        if (tool == QPainter::CompositionMode_Source) {
            paint = qPremultiply(rgb);
        } else if (tool != QPainter::CompositionMode_Clear) {
            paint = rgb | 0xff000000u;
            strength *= float(qAlpha(rgb)) / 255.0f;
        }
        const float ax = float(piece.from.x()), ay = float(piece.from.y());
        const float dx = float(piece.to.x() - piece.from.x());
        const float dy = float(piece.to.y() - piece.from.y());
        const float lengthSquared = dx * dx + dy * dy;
        const float inverse = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
        const float outer = radius + 0.5f, inner = radius - 0.5f;
        const float innerSquared = inner > 0 ? inner * inner : -1.0f;
        // Beyond this box every pixel is farther than radius + 1/2.
        const qreal reach = radius + 2;
        const QRect box = QRect(QPoint(int(std::floor(qMin(piece.from.x(), piece.to.x()) - reach)),
                                       int(std::floor(qMin(piece.from.y(), piece.to.y()) - reach))),
                                QPoint(int(std::ceil(qMax(piece.from.x(), piece.to.x()) + reach)),
                                       int(std::ceil(qMax(piece.from.y(), piece.to.y()) + reach))))
                & layer.rect();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const float px = float(x) + 0.5f - ax, py = float(y) + 0.5f - ay;
                const float t = qBound(0.0f, (px * dx + py * dy) * inverse, 1.0f);
                const float ex = px - t * dx, ey = py - t * dy;
                const float distanceSquared = ex * ex + ey * ey;
                if (distanceSquared >= outer * outer)
                    continue;
                const float coverage = distanceSquared <= innerSquared
                        ? 1.0f
                        : outer - std::sqrt(distanceSquared);
                lay(x, y, uint(qMin(coverage, 1.0f) * strength + 0.5f), paint);
            }
        }
    }

    // 21 x 21 ellipses as Qt fills them without antialiasing, in the fill
    // pattern from the layer's origin, in the opaque colour at its alpha.
    void dabs(const QPoint *centres, int count, QRgb rgb, Qt::BrushStyle pattern)
    {
        QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::black, pattern));
        for (int i = 0; i < count; ++i)
            painter.drawEllipse(QRect(centres[i] - QPoint(10, 10), QSize(21, 21)));
        painter.end();
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                if (qAlpha(mask.pixel(x, y)) != 0)
                    lay(x, y, uint(qAlpha(rgb)), rgb | 0xff000000u);
    }

    QImage image() const { return layer; }
    // The pixels the pieces since the last call changed.
    QRect takeChanged() { return std::exchange(changed, QRect()); }

private:
    void lay(int x, int y, uint weight, QRgb paint)
    {
        quint8 &kept = weights[y * layer.width() + x];
        if (weight <= kept)
            return;
        kept = quint8(weight);
        const QRgb under = reinterpret_cast<const QRgb *>(before.constScanLine(y))[x];
        QRgb mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint t = ((paint >> shift) & 0xff) * weight
                    + ((under >> shift) & 0xff) * (255 - weight) + 128;
            mixed |= ((t + (t >> 8)) >> 8) << shift;
        }
        QRgb &pixel = reinterpret_cast<QRgb *>(layer.scanLine(y))[x];
        if (pixel != mixed)
            changed |= QRect(x, y, 1, 1);
        pixel = mixed;
    }

    QImage before;
    QImage layer;
    QList<quint8> weights;
    QRect changed;
};

// The first pixel where two layers differ, or an empty string.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    if (actual == expected)
        return QString();
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("(%1, %2): %3, expected %4")
                        .arg(x)
                        .arg(y)
                        .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                        .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
    return QString();
}

// A stroke at width (its last quarter twice as wide, as a pressure change
// gives) from origin: tiny steps as at zoom 8, a turn, steps of a few pixels,
// a jump beyond the layer's edge and back, and a run back over its own path.
// Colour and alpha change from piece to piece, up and down, so that every
// blend's rounding shows.
QList<Piece> strokePieces(const QPointF &origin, qreal width)
{
    QList<QPointF> points{origin};
    for (int i = 1; i <= 40; ++i)
        points << origin + QPointF(0.37 * i, 0.21 * i * (i % 7 < 4 ? 1 : -0.5));
    for (int i = 1; i <= 20; ++i)
        points << points.last() + QPointF(-3.0 + 0.2 * i, 4.0 - 0.15 * i);
    points << points.last() + QPointF(-200, 90) << points.last() + QPointF(35.5, -12.25);
    for (qsizetype i = points.size() - 3; i >= 30; --i)
        points << points[i];
    QList<Piece> pieces;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const bool late = i > points.size() * 3 / 4;
        const int n = int(i);
        pieces << Piece{points[i - 1], points[i], late ? width * 2 : width,
                        QColor(200 - n, 40 + 2 * n % 200, 90 + n, 60 + 37 * n % 190)};
    }
    return pieces;
}

} // namespace

class tst_StrokeRenderer : public QObject
{
    Q_OBJECT

private slots:
    void segmentsWeighedAsEveryPixel_data();
    void segmentsWeighedAsEveryPixel();
    void dabsWeighedAsEveryPixel();
};

void tst_StrokeRenderer::segmentsWeighedAsEveryPixel_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("origin");
    const struct
    {
        const char *name;
        int tool;
    } tools[] = {{"pencil", 0}, {"eraser", 2}, {"brush", 3}};
    for (const auto &tool : tools) {
        for (qreal width : {0.6, 2.55, 17.0, 40.0, 100.0})
            QTest::addRow("%s width %g", tool.name, width)
                    << tool.tool << width << QSize(260, 190) << QPointF(120.3, 60.8);
        // Far from the origin the rows' reaches are not worked out.
        QTest::addRow("%s width 17 far out", tool.name)
                << tool.tool << 17.0 << QSize(16500, 150) << QPointF(16420.6, 40.2);
    }
}

void tst_StrokeRenderer::segmentsWeighedAsEveryPixel()
{
    QFETCH(int, tool);
    QFETCH(qreal, width);
    QFETCH(QSize, size);
    QFETCH(QPointF, origin);
    QImage layer = noiseLayer(size, 11);
    PlainCoat plain(layer);
    // The pre-stroke tiles as the history keeps them, taken as pieces reach them.
    TileSet before;
    StrokeRenderer renderer;
    renderer.setBefore(&before);
    renderer.aboutToChange = [&](const QRect &rect) { before.capture(layer, rect); };
    for (const Piece &piece : strokePieces(origin, width)) {
        const QRect changed = renderer.paintSegment(layer, piece.from, piece.to, piece.width,
                                                    piece.colour, tool);
        plain.segment(piece, piece.colour.rgba(), tool);
        const QString difference = firstDifference(layer, plain.image());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // What changed lies within the rectangle told.
        const QRect plainChanged = plain.takeChanged();
        QVERIFY2(changed.contains(plainChanged) || plainChanged.isNull(),
                 qPrintable(QStringLiteral("changed %1,%2 %3x%4 beyond %5,%6 %7x%8")
                                    .arg(plainChanged.x())
                                    .arg(plainChanged.y())
                                    .arg(plainChanged.width())
                                    .arg(plainChanged.height())
                                    .arg(changed.x())
                                    .arg(changed.y())
                                    .arg(changed.width())
                                    .arg(changed.height())));
    }
}

// Dabs of every fill pattern and a rising alpha, moving by a few pixels and
// jumping.
void tst_StrokeRenderer::dabsWeighedAsEveryPixel()
{
    QImage layer = noiseLayer(QSize(200, 150), 12);
    PlainCoat plain(layer);
    TileSet before;
    StrokeRenderer renderer;
    renderer.setBefore(&before);
    renderer.aboutToChange = [&](const QRect &rect) { before.capture(layer, rect); };
    QPoint recent[3] = {QPoint(40, 40), QPoint(40, 40), QPoint(40, 40)};
    for (int move = 1; move <= 60; ++move) {
        recent[2] = recent[1];
        recent[1] = recent[0];
        recent[0] = move == 30 ? QPoint(190, 5) : recent[1] + QPoint(3, move % 5 - 2);
        const QColor colour(30, 160, 90, 40 + 3 * move);
        const auto pattern = Qt::BrushStyle(Qt::SolidPattern + move % 8);
        renderer.paintDabs(layer, recent, 3, colour, pattern);
        plain.dabs(recent, 3, colour.rgba(), pattern);
        const QString difference = firstDifference(layer, plain.image());
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("move %1: %2").arg(move).arg(difference)));
    }
}

QTEST_MAIN(tst_StrokeRenderer)
#include "tst_strokerenderer.moc"
