/*
 * Makes a libmypaint brush out of a .myb file's JSON and passes pen events to it. load() hands the
 * text to fromJson(), which has readableJson() check and filter it before libmypaint parses the
 * result. The constructor then notes the file's own radius, opacity and eraser values, and the
 * setters start from these, so repeated calls do not add up. beginStroke() belongs before the
 * first strokeTo() of a stroke. The error pointers are written without a test, so they must not be
 * null.
 */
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

// The brush file as libmypaint reads it, checked in full first, so that
// its reader has nothing to warn about on standard error: a base value or
// mapping of the wrong type is an error; settings and inputs that this
// libmypaint does not know (a newer one's) are left out, as its reader
// leaves them out.
QByteArray readableJson(const QJsonDocument &document, QString *error)
{
    QJsonObject root = document.object();
    // A version that is missing or not a number reads as -1 and is refused as well.
    if (root.value(QLatin1String("version")).toInt(-1) != BrushFileVersion) {
        *error = QCoreApplication::translate("LibraryBrush", "not a brush of version %1")
                         .arg(BrushFileVersion);
        return {};
    }
    const QJsonValue settings = root.value(QLatin1String("settings"));
    if (!settings.isObject()) {
        *error = QCoreApplication::translate("LibraryBrush", "no settings");
        return {};
    }
    const QJsonObject settingsObject = settings.toObject();
    QJsonObject known;
    for (auto setting = settingsObject.begin(); setting != settingsObject.end(); ++setting) {
        // toObject() gives an empty object for another type, so the checks below can run on it and
        // fail.
        const QJsonObject entry = setting.value().toObject();
        if (!setting.value().isObject() || !entry.value(QLatin1String("base_value")).isDouble()
            || !entry.value(QLatin1String("inputs")).isObject()) {
            *error = QCoreApplication::translate("LibraryBrush", "damaged setting %1")
                             .arg(setting.key());
            return {};
        }
        const QJsonObject inputs = entry.value(QLatin1String("inputs")).toObject();
        QJsonObject knownInputs;
        for (auto input = inputs.begin(); input != inputs.end(); ++input) {
            // toArray() is empty for another type and the loop would then find nothing wrong, so
            // the type is tested up front. An empty array passes; [[0, 0], [1, 0.5]] passes; a
            // point of three numbers does not.
            bool pointsOk = input.value().isArray();
            for (const QJsonValue point : input.value().toArray()) {
                const QJsonArray pair = point.toArray();
                pointsOk = pointsOk && pair.size() == 2 && pair[0].isDouble() && pair[1].isDouble();
            }
            if (!pointsOk) {
                *error = QCoreApplication::translate("LibraryBrush", "damaged input %1 of %2")
                                 .arg(input.key(), setting.key());
                return {};
            }
            if (mypaint_brush_input_from_cname(input.key().toUtf8().constData()) >= 0)
                knownInputs.insert(input.key(), input.value());
        }
        // Tested after the checks above, so a damaged setting refuses the file even if its name is
        // unknown here.
        if (mypaint_brush_setting_from_cname(setting.key().toUtf8().constData()) < 0)
            continue;
        QJsonObject knownEntry = entry;
        knownEntry.insert(QLatin1String("inputs"), knownInputs);
        known.insert(setting.key(), knownEntry);
    }
    root.insert(QLatin1String("settings"), known);
    // Never empty, as the root holds at least the version and the settings; fromJson() can
    // therefore take an empty result as failure.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
} // namespace

// Takes over the caller's reference, which the destructor gives back. The file's values must be
// read here, before a setter replaces them in the brush.
LibraryBrush::LibraryBrush(MyPaintBrush *brush)
    : brush(brush),
      fileRadius(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC)),
      fileOpacity(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE)),
      fileEraser(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_ERASER))
{ }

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
    // JSON that parses but is an array has no parse error to report, hence the second message.
    if (document.isNull() || !document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QCoreApplication::translate("LibraryBrush", "not a brush");
        return nullptr;
    }
    const QByteArray readable = readableJson(document, error);
    if (readable.isEmpty())
        return nullptr;
    MyPaintBrush *brush = mypaint_brush_new_with_buckets(SmudgeBuckets);
    // Must precede the parse: it fills in the settings the file leaves out, and run later it would
    // overwrite those the file gives.
    mypaint_brush_from_defaults(brush);
    if (!mypaint_brush_from_string(brush, readable.constData())) {
        // No LibraryBrush owns the handle yet, so it is released by hand.
        mypaint_brush_unref(brush);
        *error = QCoreApplication::translate("LibraryBrush", "not a brush libmypaint reads");
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<LibraryBrush>(new LibraryBrush(brush));
}

void LibraryBrush::setColor(const QColor &color)
{
    const QColor hsv = color.toHsv();
    // Qt reports a hue of -1 for greys, black and white, which becomes 0 here.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H,
                                 float(qMax(hsv.hsvHueF(), qreal(0))));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, float(hsv.hsvSaturationF()));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, float(hsv.valueF()));
}

void LibraryBrush::setRadiusScale(qreal scale)
{
    // The setting is the radius's natural logarithm, so adding a logarithm multiplies: a file
    // radius of 2 at scale 3 gives 0.693 + 1.099 = 1.792, which is 6 pixels. The lower limit keeps
    // a scale of 0 from giving minus infinity.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 fileRadius + float(std::log(qMax(scale, qreal(1e-3)))));
}

void LibraryBrush::setOpacityScale(qreal scale)
{
    // The scale can only lower the file's opacity: 0.8 at 0.5 gives 0.4, and a scale of 2 counts
    // as 1.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE,
                                 fileOpacity * float(qBound(qreal(0), scale, qreal(1))));
}

void LibraryBrush::setErasing(bool erasing)
{
    // Turning erasing off brings back the file's value, so a brush that is itself an eraser goes
    // on erasing.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_ERASER, erasing ? 1.0f : fileEraser);
}

qreal LibraryBrush::baseRadius() const
{
    // Read from the brush and not from fileRadius, so a scale already set is included.
    return std::exp(mypaint_brush_get_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC));
}

void LibraryBrush::beginStroke()
{
    // Without the reset the next strokeTo() would draw on from the last stroke's end. The settings
    // are untouched, so colour, scales and erasing carry over.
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
