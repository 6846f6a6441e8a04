#include "brush/librarybrush.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mypaint-brush.h>

#include <cmath>

namespace {
// libmypaint 1.6 reads brush files of version 3 (MyPaint 1.2 on).
constexpr int BrushFileVersion = 3;

QString tr(const char *text)
{
    return QCoreApplication::translate("LibraryBrush", text);
}

// Everything libmypaint's reader would warn about on standard error, and
// what it would quietly misread: a setting or input it does not know, a
// base value or mapping of the wrong type.
bool wellFormed(const QJsonDocument &document, QString *error)
{
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("version")).toInt(-1) != BrushFileVersion) {
        *error = tr("not a brush of version %1").arg(BrushFileVersion);
        return false;
    }
    const QJsonValue settings = root.value(QLatin1String("settings"));
    if (!settings.isObject()) {
        *error = tr("no settings");
        return false;
    }
    const QJsonObject settingsObject = settings.toObject();
    for (auto setting = settingsObject.begin(); setting != settingsObject.end(); ++setting) {
        const QByteArray name = setting.key().toUtf8();
        const QJsonObject entry = setting.value().toObject();
        if (mypaint_brush_setting_from_cname(name.constData()) < 0 || !setting.value().isObject()
            || !entry.value(QLatin1String("base_value")).isDouble()
            || !entry.value(QLatin1String("inputs")).isObject()) {
            *error = tr("unknown or damaged setting %1").arg(setting.key());
            return false;
        }
        const QJsonObject inputs = entry.value(QLatin1String("inputs")).toObject();
        for (auto input = inputs.begin(); input != inputs.end(); ++input) {
            bool pointsOk = input.value().isArray();
            for (const QJsonValue point : input.value().toArray()) {
                const QJsonArray pair = point.toArray();
                pointsOk = pointsOk && pair.size() == 2 && pair[0].isDouble() && pair[1].isDouble();
            }
            if (!pointsOk
                || mypaint_brush_input_from_cname(input.key().toUtf8().constData()) < 0) {
                *error = tr("unknown or damaged input %1 of %2").arg(input.key(), setting.key());
                return false;
            }
        }
    }
    return true;
}
} // namespace

LibraryBrush::LibraryBrush(MyPaintBrush *brush)
    : brush(brush),
      fileRadius(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC)),
      fileOpacity(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE)),
      fileEraser(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_ERASER))
{
}

LibraryBrush::~LibraryBrush()
{
    mypaint_brush_unref(brush);
}

std::unique_ptr<LibraryBrush> LibraryBrush::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return nullptr;
    }
    return fromJson(file.readAll(), error);
}

std::unique_ptr<LibraryBrush> LibraryBrush::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull() || !document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                               : tr("not a brush");
        return nullptr;
    }
    if (!wellFormed(document, error))
        return nullptr;
    MyPaintBrush *brush = mypaint_brush_new_with_buckets(SmudgeBuckets);
    mypaint_brush_from_defaults(brush);
    if (!mypaint_brush_from_string(brush, json.constData())) {
        mypaint_brush_unref(brush);
        *error = tr("not a brush libmypaint reads");
        return nullptr;
    }
    return std::unique_ptr<LibraryBrush>(new LibraryBrush(brush));
}

void LibraryBrush::setColor(const QColor &color)
{
    const QColor hsv = color.toHsv();
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H,
                                 float(qMax(hsv.hsvHueF(), qreal(0))));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, float(hsv.hsvSaturationF()));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, float(hsv.valueF()));
}

void LibraryBrush::setRadiusScale(qreal scale)
{
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 fileRadius + float(std::log(qMax(scale, qreal(1e-3)))));
}

void LibraryBrush::setOpacityScale(qreal scale)
{
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE,
                                 fileOpacity * float(qBound(qreal(0), scale, qreal(1))));
}

void LibraryBrush::setErasing(bool erasing)
{
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_ERASER,
                                 erasing ? 1.0f : fileEraser);
}

qreal LibraryBrush::baseRadius() const
{
    return std::exp(
            mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC));
}

void LibraryBrush::beginStroke()
{
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
}

// libmypaint warns on standard error of time running backwards; the pen's
// clock may, between devices, so such a step counts as no time.
void LibraryBrush::strokeTo(MyPaintSurface *surface, const QPointF &position, qreal pressure,
                            qreal xTilt, qreal yTilt, double seconds)
{
    mypaint_brush_stroke_to(brush, surface, float(position.x()), float(position.y()),
                            float(qBound(qreal(0), pressure, qreal(1))),
                            float(qBound(qreal(-1), xTilt, qreal(1))),
                            float(qBound(qreal(-1), yTilt, qreal(1))), qMax(seconds, 0.0));
}
