#ifndef LIBRARYBRUSH_H
#define LIBRARYBRUSH_H

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>

#include <memory>

struct MyPaintBrush;
struct MyPaintSurface;

// A MyPaint brush, read from its .myb file, with the pen's colour, the
// width and opacity presets' scales and erasing set on top of the file's
// own settings.
class LibraryBrush
{
public:
    // The smudge buckets every brush gets, as MyPaint gives them.
    static constexpr int SmudgeBuckets = 256;

    // Reads a brush; null, with the reason in error, where the file is not
    // one the installed libmypaint reads.
    static std::unique_ptr<LibraryBrush> load(const QString &path, QString *error);
    // The brush a .myb file's JSON text describes.
    static std::unique_ptr<LibraryBrush> fromJson(const QByteArray &json, QString *error);
    ~LibraryBrush();
    LibraryBrush(const LibraryBrush &) = delete;
    LibraryBrush &operator=(const LibraryBrush &) = delete;

    MyPaintBrush *handle() const { return brush; }

    // Taken at the next stroke_to: the colour's hue, saturation and value
    // (its alpha is left to the brush), the base radius times radiusScale,
    // the opacity times opacityScale, and whether the brush erases.
    void setColor(const QColor &color);
    void setRadiusScale(qreal scale);
    void setOpacityScale(qreal scale);
    void setErasing(bool erasing);
    // The radius of the brush's dabs before its dynamics, in pixels.
    qreal baseRadius() const;

    // The brush's state forgotten, its next stroke_to placing it only.
    void beginStroke();
    // One pen event: a layer position, pressure 0..1, tilts -1..1 and the
    // seconds since the last event.
    void strokeTo(MyPaintSurface *surface, const QPointF &position, qreal pressure, qreal xTilt,
                  qreal yTilt, double seconds);

private:
    explicit LibraryBrush(MyPaintBrush *brush);

    MyPaintBrush *brush;
    float fileRadius;
    float fileOpacity;
    float fileEraser;
};

#endif // LIBRARYBRUSH_H
