#ifndef MYPAINTREFERENCE_H
#define MYPAINTREFERENCE_H

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointF>

#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>

#include <functional>

// libmypaint painting on its own: a brush read from its JSON text with
// libmypaint's reader, its events given straight to mypaint_brush_stroke_to
// onto libmypaint's MyPaintFixedTiledSurface, one atomic batch per event, as
// a reference for what a program's own surface must paint.
struct BrushSample
{
    QPointF position; // layer pixels
    qreal pressure;   // 0..1
    qreal xTilt;      // -1..1
    qreal yTilt;
    double seconds; // since the last event
};

namespace MyPaintReference {

inline quint16 to15(quint32 value8)
{
    return quint16((value8 * (1u << 15) + 127) / 255);
}

inline quint32 to8(quint32 value15)
{
    return (qMin(value15, 1u << 15) * 255 + (1u << 14)) >> 15;
}

// The brush file without the inputs this libmypaint does not know (a newer
// one's): its reader warns about them and does not leave the brush whole.
inline QByteArray withoutUnknownInputs(const QByteArray &json)
{
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonObject settings = root.value(QLatin1String("settings")).toObject();
    for (auto setting = settings.begin(); setting != settings.end(); ++setting) {
        QJsonObject entry = setting.value().toObject();
        QJsonObject inputs = entry.value(QLatin1String("inputs")).toObject();
        for (const QString &input : inputs.keys())
            if (mypaint_brush_input_from_cname(input.toUtf8().constData()) < 0)
                inputs.remove(input);
        entry.insert(QLatin1String("inputs"), inputs);
        setting.value() = entry;
    }
    root.insert(QLatin1String("settings"), settings);
    return QJsonDocument(root).toJson();
}

// The tile buffer of the fixed surface at tile (tx, ty), for f to read or write.
inline void withTile(MyPaintSurface *surface, int tx, int ty, bool readonly,
                     const std::function<void(quint16 *)> &f)
{
    auto *tiled = reinterpret_cast<MyPaintTiledSurface *>(surface);
    MyPaintTileRequest request;
    mypaint_tile_request_init(&request, 0, tx, ty, readonly);
    mypaint_tiled_surface_tile_request_start(tiled, &request);
    f(request.buffer);
    mypaint_tiled_surface_tile_request_end(tiled, &request);
}

// Whether the brush maps its smudge bucket from an input: libmypaint 1.6
// then reads smudge buckets it never initialised (valgrind shows it), so
// the brush does not repeat its strokes exactly.
inline bool usesSmudgeBuckets(const QByteArray &json)
{
    const QJsonObject bucket = QJsonDocument::fromJson(json)
                                       .object()
                                       .value(QLatin1String("settings"))
                                       .toObject()
                                       .value(QLatin1String("smudge_bucket"))
                                       .toObject();
    return bucket.value(QLatin1String("base_value")).toDouble() != 0
            || !bucket.value(QLatin1String("inputs")).toObject().isEmpty();
}

// The stroke of samples over background (premultiplied ARGB32, its sides
// multiples of 64), the brush set up by setup after it is read; the result
// in the background's format.
inline QImage paint(const QByteArray &json, const QImage &background,
                    const QList<BrushSample> &samples,
                    const std::function<void(MyPaintBrush *)> &setup)
{
    const int tilesAcross = background.width() / 64;
    const int tilesDown = background.height() / 64;
    MyPaintFixedTiledSurface *fixed
            = mypaint_fixed_tiled_surface_new(background.width(), background.height());
    MyPaintSurface *surface = mypaint_fixed_tiled_surface_interface(fixed);
    for (int ty = 0; ty < tilesDown; ++ty) {
        for (int tx = 0; tx < tilesAcross; ++tx) {
            withTile(surface, tx, ty, false, [&](quint16 *tile) {
                for (int y = 0; y < 64; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        const QRgb pixel = reinterpret_cast<const QRgb *>(
                                background.constScanLine(ty * 64 + y))[tx * 64 + x];
                        quint16 *out = tile + (y * 64 + x) * 4;
                        out[0] = to15(qRed(pixel));
                        out[1] = to15(qGreen(pixel));
                        out[2] = to15(qBlue(pixel));
                        out[3] = to15(qAlpha(pixel));
                    }
                }
            });
        }
    }

    const QByteArray readable = withoutUnknownInputs(json);
    MyPaintBrush *brush = mypaint_brush_new_with_buckets(256);
    mypaint_brush_from_defaults(brush);
    mypaint_brush_from_string(brush, readable.constData());
    setup(brush);
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    for (const BrushSample &sample : samples) {
        mypaint_surface_begin_atomic(surface);
        mypaint_brush_stroke_to(brush, surface, float(sample.position.x()),
                                float(sample.position.y()), float(sample.pressure),
                                float(sample.xTilt), float(sample.yTilt), sample.seconds);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    }
    mypaint_brush_unref(brush);

    QImage result(background.size(), background.format());
    for (int ty = 0; ty < tilesDown; ++ty) {
        for (int tx = 0; tx < tilesAcross; ++tx) {
            withTile(surface, tx, ty, true, [&](quint16 *tile) {
                for (int y = 0; y < 64; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        const quint16 *in = tile + (y * 64 + x) * 4;
                        reinterpret_cast<QRgb *>(result.scanLine(ty * 64 + y))[tx * 64 + x] = qRgba(
                                int(to8(in[0])), int(to8(in[1])), int(to8(in[2])), int(to8(in[3])));
                    }
                }
            });
        }
    }
    mypaint_surface_unref(surface);
    return result;
}

// The colour's hue, saturation and value as the brush's colour.
inline void setColor(MyPaintBrush *brush, const QColor &color)
{
    const QColor hsv = color.toHsv();
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H,
                                 float(qMax(hsv.hsvHueF(), qreal(0))));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, float(hsv.hsvSaturationF()));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, float(hsv.valueF()));
}

} // namespace MyPaintReference

#endif // MYPAINTREFERENCE_H
