#include "canvas/tabletcanvas.h"

#include <QtTest>

#include <cmath>

// The pen computation: colour alpha and saturation and the pen width from one
// event's pressure, and the airbrush pattern from a value.
class TestPenDynamics : public QObject
{
    Q_OBJECT

private slots:
    void updateBrush_data();
    void updateBrush();
    void brushPattern_data();
    void brushPattern();
};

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

    const QColor red(255, 0, 0, 100);
    auto withAlpha = [](QColor colour, int alpha) {
        colour.setAlpha(alpha);
        return colour;
    };

    // Alpha: pressure / divisor + minimum, integer division, clamped to 0..255.
    QTest::newRow("alpha from pressure")
            << red << 0 << 3 << 2 << 0 << 1 << 0 << 1 << 200 << withAlpha(red, 200) << 1.0;
    QTest::newRow("alpha truncates")
            << red << 0 << 3 << 2 << 50 << 8 << 0 << 1 << 255 << withAlpha(red, 81) << 1.0;
    QTest::newRow("alpha clamped to 255")
            << red << 0 << 3 << 2 << 255 << 1 << 0 << 1 << 255 << withAlpha(red, 255) << 1.0;
    QTest::newRow("alpha clamped to 0")
            << red << 0 << 3 << 2 << -40 << 8 << 0 << 1 << 80 << withAlpha(red, 0) << 1.0;
    QTest::newRow("alpha divisor 0")
            << red << 0 << 3 << 2 << 30 << 0 << 0 << 1 << 255 << withAlpha(red, 30) << 1.0;
    QTest::newRow("alpha from tilt")
            << red << 1 << 3 << 2 << 0 << 1 << 0 << 1 << 200 << withAlpha(red, 0) << 1.0;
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
    QTest::newRow("width start values")
            << red << 2 << 3 << 0 << 0 << 1 << 5 << 15 << 255 << withAlpha(red, 255) << 22.0;
    QTest::newRow("width divisor 0")
            << red << 2 << 3 << 0 << 0 << 1 << 12 << 0 << 255 << withAlpha(red, 255) << 12.0;
    QTest::newRow("width from tilt")
            << red << 2 << 3 << 1 << 0 << 1 << 5 << 15 << 255 << withAlpha(red, 255) << 0.0;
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

    const PointerEvent event{QEvent::MouseMove, QPoint(3, 4), pressure};
    canvas.updateBrush(&event);

    QCOMPARE(canvas.penColor.rgba(), colour.rgba());
    QCOMPARE(canvas.strokePen.color().rgba(), colour.rgba());
    QCOMPARE(canvas.fillBrush.color().rgba(), colour.rgba());
    QVERIFY(std::isfinite(canvas.strokePen.widthF()));
    QCOMPARE(canvas.strokePen.widthF(), width);
}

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
    QTest::newRow("0.06") << 0.06f << Qt::Dense5Pattern;
    QTest::newRow("pressure 7") << 7.0f << Qt::SolidPattern;
    QTest::newRow("pressure 255") << 255.0f << Qt::Dense6Pattern;
    QTest::newRow("-0.001 truncates to 0") << -0.001f << Qt::SolidPattern;
}

void TestPenDynamics::brushPattern()
{
    QFETCH(float, value);
    QFETCH(Qt::BrushStyle, style);
    QCOMPARE(TabletCanvas::brushPattern(value), style);
}

QTEST_MAIN(TestPenDynamics)
#include "tst_pendynamics.moc"
