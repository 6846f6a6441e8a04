/*
 * Tests how TabletCanvas turns one pointer event into pen settings, without showing a canvas or
 * running an event loop. The tests write the canvas's public fields, pass a hand-built
 * PointerEvent to updateBrush and read back the pen colour, stroke pen and fill brush; the pattern
 * lookup is static and needs no canvas. Each table of rows supplies inputs beside worked-out
 * results, and its test runs once per row. Every row builds its own canvas, so nothing carries
 * over from one row to the next.
 */
#include "canvas/tabletcanvas.h"

#include <QtTest>

#include <cmath>

// The pen computation: colour alpha and saturation and the pen width from one
// event's pressure, and the airbrush pattern from a value.
class TestPenDynamics : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a table with its test by name, the test's name plus "_data", so the two must
    // be renamed together.
    void updateBrush_data();
    void updateBrush();
    void tilt_data();
    void tilt();
    void brushPattern_data();
    void brushPattern();
};

// Values in a row follow the column order below, and their types must match too, hence 1.0 and not
// 1 for the width. For alpha and width, source 0 is pressure, 1 tilt and 2 a fixed value; for
// saturation, 0 and 1 are the vertical and horizontal tilt, 2 pressure, and 3 leaves it alone.
void TestPenDynamics::updateBrush_data()
{
    QTest::addColumn<QColor>("start");
    QTest::addColumn<int>("alphaSource");
    QTest::addColumn<int>("saturationSource");
    QTest::addColumn<int>("widthSource");
    QTest::addColumn<int>("minOpacity");
    QTest::addColumn<int>("opacityDivisor");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("widthDivisor");
    QTest::addColumn<int>("pressure");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("width");

    // The alpha of 100 is no result of the alpha rows, so there it shows a missed update, and in
    // the saturation rows it shows that the old alpha came back.
    const QColor red(255, 0, 0, 100);
    auto withAlpha = [](QColor colour, int alpha) {
        colour.setAlpha(alpha);
        return colour;
    };

    // Alpha: pressure / divisor + minimum, integer division, clamped to 0..255.
    QTest::newRow("alpha from pressure")
            << red << 0 << 3 << 2 << 0 << 1 << 0 << 1 << 200 << withAlpha(red, 200) << 1.0;
    // 255 / 8 is 31 in integers, plus 50 gives 81; rounding would give 82.
    QTest::newRow("alpha truncates")
            << red << 0 << 3 << 2 << 50 << 8 << 0 << 1 << 255 << withAlpha(red, 81) << 1.0;
    QTest::newRow("alpha clamped to 255")
            << red << 0 << 3 << 2 << 255 << 1 << 0 << 1 << 255 << withAlpha(red, 255) << 1.0;
    // 80 / 8 - 40 is -30, below the range.
    QTest::newRow("alpha clamped to 0")
            << red << 0 << 3 << 2 << -40 << 8 << 0 << 1 << 80 << withAlpha(red, 0) << 1.0;
    // With a divisor of 0 the pressure term drops out and the minimum of 30 is left.
    QTest::newRow("alpha divisor 0")
            << red << 0 << 3 << 2 << 30 << 0 << 0 << 1 << 255 << withAlpha(red, 30) << 1.0;
    QTest::newRow("alpha from tilt, upright")
            << red << 1 << 3 << 2 << 0 << 1 << 0 << 1 << 200 << withAlpha(red, 255) << 1.0;
    QTest::newRow("alpha off") << red << 2 << 3 << 2 << 0 << 1 << 0 << 1 << 200
                               << withAlpha(red, 255) << 1.0;

    // Saturation: tilt gives 127, pressure the pressure clamped; either brings
    // back the alpha the colour had before the call.
    QTest::newRow("saturation vertical tilt") << red << 0 << 0 << 2 << 0 << 1 << 0 << 1 << 200
                                              << QColor::fromHsv(0, 127, 255, 100) << 1.0;
    QTest::newRow("saturation horizontal tilt") << red << 1 << 1 << 2 << 0 << 1 << 0 << 1 << 200
                                                << QColor::fromHsv(0, 127, 255, 100) << 1.0;
    QTest::newRow("saturation from pressure") << red << 2 << 2 << 2 << 0 << 1 << 0 << 1 << 200
                                              << QColor::fromHsv(0, 200, 255, 100) << 1.0;
    QTest::newRow("saturation clamped to 255")
            << QColor::fromHsv(120, 10, 200, 40) << 2 << 2 << 2 << 0 << 1 << 0 << 1 << 300
            << QColor::fromHsv(120, 255, 200, 40) << 1.0;
    // With the saturation left alone the alpha from pressure stays: 90 / 1 + 0 gives 90.
    QTest::newRow("saturation off keeps hue and saturation")
            << QColor::fromHsv(200, 60, 180, 255) << 0 << 3 << 2 << 0 << 1 << 0 << 1 << 90
            << QColor::fromHsv(200, 60, 180, 90) << 1.0;

    // Colours without hue stay achromatic whatever the saturation source.
    for (const QColor &grey : {QColor(Qt::black), QColor(Qt::white), QColor(128, 128, 128)}) {
        for (int source : {0, 1, 2}) {
            const QByteArray name = "achromatic " + grey.name().toLatin1() + " source "
                    + QByteArray::number(source);
            QTest::newRow(name.constData())
                    << grey << 0 << source << 2 << 0 << 1 << 0 << 1 << 255 << grey << 1.0;
        }
    }

    // Width: minimum + pressure / divisor in floating point.
    QTest::newRow("width 2.5") << red << 2 << 3 << 0 << 0 << 1 << 0 << 100 << 250
                               << withAlpha(red, 255) << 2.5;
    // 5 + 255 / 15 is 22.
    QTest::newRow("width start values")
            << red << 2 << 3 << 0 << 0 << 1 << 5 << 15 << 255 << withAlpha(red, 255) << 22.0;
    QTest::newRow("width divisor 0")
            << red << 2 << 3 << 0 << 0 << 1 << 12 << 0 << 255 << withAlpha(red, 255) << 12.0;
    // The minimum of 5 and the divisor count only for pressure; upright tilt gives 1.
    QTest::newRow("width from tilt, upright")
            << red << 2 << 3 << 1 << 0 << 1 << 5 << 15 << 255 << withAlpha(red, 255) << 1.0;
    QTest::newRow("width fixed") << red << 2 << 3 << 2 << 0 << 1 << 5 << 15 << 255
                                 << withAlpha(red, 255) << 1.0;
}

void TestPenDynamics::updateBrush()
{
    QFETCH(QColor, start);
    QFETCH(QColor, colour);
    QFETCH(double, width);

    TabletCanvas canvas;
    canvas.penColor = start;
    QFETCH(int, alphaSource);
    canvas.alphaSource = alphaSource;
    QFETCH(int, saturationSource);
    canvas.saturationSource = saturationSource;
    QFETCH(int, widthSource);
    canvas.widthSource = widthSource;
    QFETCH(int, minOpacity);
    canvas.minOpacity = minOpacity;
    QFETCH(int, opacityDivisor);
    canvas.opacityDivisor = opacityDivisor;
    QFETCH(int, minWidth);
    canvas.minWidth = minWidth;
    QFETCH(int, widthDivisor);
    canvas.widthDivisor = widthDivisor;
    QFETCH(int, pressure);

    PointerEvent event;
    event.type = QEvent::MouseMove;
    event.pos = QPoint(3, 4);
    event.pressure = pressure;
    canvas.updateBrush(&event);

    // Compared as packed RGBA, since QColor's own equality also tells an HSV colour from the same
    // colour held as RGB.
    QCOMPARE(canvas.penColor.rgba(), colour.rgba());
    QCOMPARE(canvas.strokePen.color().rgba(), colour.rgba());
    QCOMPARE(canvas.fillBrush.color().rgba(), colour.rgba());
    // A floating-point division by 0 would not crash but give an infinite width, so this is
    // checked by itself.
    QVERIFY(std::isfinite(canvas.strokePen.widthF()));
    QCOMPARE(canvas.strokePen.widthF(), width);
}

// What the tilt entries of the Tablet menu give for a pen's tilt: the alpha
// fades from 255 upright to 64 at a lean of 60 degrees, each axis's tilt
// spreads the saturation over 0..255, the width grows from 1 pixel by one per
// 3 degrees of lean. The pressure plays no part.
void TestPenDynamics::tilt_data()
{
    QTest::addColumn<double>("xTilt");
    QTest::addColumn<double>("yTilt");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("verticalSaturation");
    QTest::addColumn<int>("horizontalSaturation");
    QTest::addColumn<double>("width");

    QTest::newRow("upright") << 0.0 << 0.0 << 255 << 127 << 127 << 1.0;
    // Half of the 60 degree range: alpha midway between 255 and 64 is 159.5, given as 160, and the
    // width is 1 + 30 / 3. Leaning sideways moves only the horizontal saturation.
    QTest::newRow("30 right") << 30.0 << 0.0 << 160 << 127 << 191 << 11.0;
    QTest::newRow("60 right") << 60.0 << 0.0 << 64 << 127 << 255 << 21.0;
    QTest::newRow("60 left") << -60.0 << 0.0 << 64 << 127 << 0 << 21.0;
    QTest::newRow("30 toward the user") << 0.0 << 30.0 << 160 << 191 << 127 << 11.0;
    QTest::newRow("60 away") << 0.0 << -60.0 << 64 << 0 << 127 << 21.0;
    // Leaning both ways at once leans further than either tilt: beyond 60
    // degrees the alpha and the width stay where 60 put them.
    QTest::newRow("55 both ways") << 55.0 << 55.0 << 64 << 244 << 244 << 21.0;
    // Each axis is held to 60 degrees either way, so 80 and -90 give the saturations of 60 and
    // -60.
    QTest::newRow("beyond the range") << 80.0 << -90.0 << 64 << 0 << 255 << 21.0;
    // A tilt that is not a number counts as upright.
    QTest::newRow("not a number") << qQNaN() << qQNaN() << 255 << 127 << 127 << 1.0;
}

void TestPenDynamics::tilt()
{
    QFETCH(double, xTilt);
    QFETCH(double, yTilt);
    QFETCH(int, alpha);
    QFETCH(int, verticalSaturation);
    QFETCH(int, horizontalSaturation);
    QFETCH(double, width);

    PointerEvent event;
    event.type = QEvent::MouseMove;
    event.pressure = 40;
    event.xTilt = xTilt;
    event.yTilt = yTilt;

    TabletCanvas canvas;
    // Saturation 30 and alpha 90 occur in no row's results, so a kept value cannot pass for a
    // computed one.
    const QColor blue = QColor::fromHsv(240, 30, 200, 90);
    // Any other saturation source would bring back the alpha of 90 and hide the one from tilt.
    canvas.saturationSource = 3;
    canvas.alphaSource = 1;
    canvas.widthSource = 1;
    canvas.penColor = blue;
    canvas.updateBrush(&event);
    QCOMPARE(canvas.penColor.alpha(), alpha);
    QCOMPARE(canvas.penColor.hsvSaturation(), 30);
    QCOMPARE(canvas.strokePen.widthF(), width);

    // A saturation source keeps the alpha the colour had, as with pressure.
    canvas.alphaSource = 2;
    for (int source : {0, 1}) {
        canvas.saturationSource = source;
        // Set anew because updateBrush overwrites the pen colour: the call above left the tilt's
        // alpha in it, not 90.
        canvas.penColor = blue;
        canvas.updateBrush(&event);
        QCOMPARE(canvas.penColor,
                 QColor::fromHsv(240, source == 0 ? verticalSaturation : horizontalSaturation, 200,
                                 90));
    }
}

// The rows fit the value times 100, truncated, then its remainder by 7: 0 is solid, 1 to 6 are
// Dense1 to Dense6, and -1 is Dense7. So 0.25 gives 25, remainder 4, and -0.5 gives -50, remainder
// -1.
void TestPenDynamics::brushPattern_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<Qt::BrushStyle>("style");

    QTest::newRow("0") << 0.0f << Qt::SolidPattern;
    QTest::newRow("0.5") << 0.5f << Qt::Dense1Pattern;
    QTest::newRow("0.25") << 0.25f << Qt::Dense4Pattern;
    QTest::newRow("1 (pressure 1)") << 1.0f << Qt::Dense2Pattern;
    QTest::newRow("-0.5") << -0.5f << Qt::Dense7Pattern;
    // Single precision: 0.01f is 0.0099999998, so 100 times it truncates to 0.
    QTest::newRow("0.01") << 0.01f << Qt::SolidPattern;
    // 0.06f lies just below 0.06, so 100 times it truncates to 5, not 6.
    QTest::newRow("0.06") << 0.06f << Qt::Dense5Pattern;
    QTest::newRow("pressure 7") << 7.0f << Qt::SolidPattern;
    // 25500 is 3642 times 7 with 6 left over.
    QTest::newRow("pressure 255") << 255.0f << Qt::Dense6Pattern;
    QTest::newRow("-0.001 truncates to 0") << -0.001f << Qt::SolidPattern;
}

void TestPenDynamics::brushPattern()
{
    QFETCH(float, value);
    QFETCH(Qt::BrushStyle, style);
    QCOMPARE(TabletCanvas::brushPattern(value), style);
}

// Also creates the application object, which must exist before a widget such as the canvas is
// built.
QTEST_MAIN(TestPenDynamics)
#include "tst_pendynamics.moc"
