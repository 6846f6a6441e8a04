#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "pen/pressurecurve.h"
#include "ui/mainwindow.h"
#include "ui/pentestarea.h"
#include "ui/pressurecurvedialog.h"
#include "ui/pressurecurveplot.h"
#include "ui/tabletdialogs.h"

#include "modaldialogdriver.h"
#include "pointerinput.h"
#include "strokecanvas.h"
#include "tabletdevice.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

// The pressure curve: the identity until the user bends it, its shapes, its
// place in the settings, its effect on strokes, and its dialog.
class TestPressureCurve : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void identityByDefault();
    void shapes_data();
    void shapes();
    void rememberedInSettings();
    void curveReachesUpdateBrush_data();
    void curveReachesUpdateBrush();
    void dialog_data();
    void dialog();

private:
    QPointingDevice *stylus = nullptr;
};

void TestPressureCurve::initTestCase()
{
    // Settings go to a test location, never to the user's own.
    QStandardPaths::setTestModeEnabled(true);
    stylus = makeTabletDevice(this, "test stylus", 9101, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen);
}

void TestPressureCurve::init()
{
    QSettings().clear();
    QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora")).clear();
}

// The default leaves every pressure as the tablet reports it, so the pen's
// figures are those of the pressure mappings alone.
void TestPressureCurve::identityByDefault()
{
    const PressureCurve curve;
    QVERIFY(curve.isIdentity());
    QCOMPARE(curve, PressureCurve(0, 0.0, 1.0));
    for (int i = 0; i <= 1000; ++i) {
        const double raw = i / 1000.0;
        QCOMPARE(curve.map(raw), raw); // exactly
    }
    QCOMPARE(curve.map(1e-9), 1e-9);
    // Out of range and not a number, as the scaling to 0..255 always held it.
    QCOMPARE(curve.map(-0.5), 0.0);
    QCOMPARE(curve.map(3.0), 1.0);
    QCOMPARE(curve.map(qInf()), 1.0);
    QCOMPARE(curve.map(qQNaN()), 0.0);
}

void TestPressureCurve::shapes_data()
{
    QTest::addColumn<int>("softness");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("curved");

    QTest::newRow("soft: a light touch gives more") << 100 << 0.0 << 1.0 << 0.25 << 0.70710678;
    QTest::newRow("hard: a light touch gives less") << -100 << 0.0 << 1.0 << 0.5 << 0.0625;
    QTest::newRow("half soft") << 50 << 0.0 << 1.0 << 0.25 << 0.5;
    QTest::newRow("below the minimum") << 0 << 0.2 << 1.0 << 0.15 << 0.0;
    QTest::newRow("at the minimum") << 0 << 0.2 << 1.0 << 0.2 << 0.0;
    QTest::newRow("between the thresholds") << 0 << 0.2 << 0.8 << 0.5 << 0.5;
    QTest::newRow("from the maximum on") << 0 << 0.0 << 0.6 << 0.7 << 1.0;
    QTest::newRow("soft between thresholds") << 100 << 0.2 << 0.6 << 0.3 << 0.70710678;
    QTest::newRow("ends stay put when soft") << 100 << 0.0 << 1.0 << 1.0 << 1.0;
    QTest::newRow("nothing stays nothing when soft") << 100 << 0.0 << 1.0 << 0.0 << 0.0;
    // Values out of range are brought into it: softness 300 is 100, the
    // thresholds cross, and the maximum moves above the minimum.
    QTest::newRow("softness held") << 300 << 0.0 << 1.0 << 0.25 << 0.70710678;
    QTest::newRow("crossed thresholds") << 0 << 0.5 << 0.2 << 0.505 << 0.5;
}

void TestPressureCurve::shapes()
{
    QFETCH(int, softness);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, raw);
    QFETCH(double, curved);

    const PressureCurve curve(softness, minimum, maximum);
    QVERIFY(!curve.isIdentity());
    QVERIFY2(std::abs(curve.map(raw) - curved) < 1e-6, qPrintable(QString::number(curve.map(raw))));

    // Never decreasing, and always within 0..1.
    double last = 0.0;
    for (int i = 0; i <= 200; ++i) {
        const double value = curve.map(i / 200.0);
        QVERIFY(value >= last && value <= 1.0);
        last = value;
    }
}

void TestPressureCurve::rememberedInSettings()
{
    QCOMPARE(PressureCurve::load(QSettings()), PressureCurve()); // nothing saved yet

    const PressureCurve bent(-40, 0.05, 0.9);
    {
        QSettings settings;
        bent.save(settings);
    }
    QCOMPARE(PressureCurve::load(QSettings()), bent);
    QVERIFY(QSettings().fileName().contains(".qttest"));
    QVERIFY(QSettings("Nibora", "nibora").fileName().contains(".qttest"));

    // A hand-edited file with values out of range gives a curve within it.
    {
        QSettings settings;
        settings.setValue("pressureCurve/softness", 999);
        settings.setValue("pressureCurve/minimum", "nonsense");
        settings.setValue("pressureCurve/maximum", -3);
    }
    const PressureCurve loaded = PressureCurve::load(QSettings());
    QCOMPARE(loaded.softness(), PressureCurve::MaxSoftness);
    QVERIFY(loaded.minimum() >= 0.0 && loaded.minimum() < loaded.maximum());
    QVERIFY(loaded.maximum() <= 1.0);
}

// A tablet stroke's pressure goes through the canvas's curve before the
// pressure mappings: with alpha = pressure and width = pressure / 10 both
// show what the curve made of it.
void TestPressureCurve::curveReachesUpdateBrush_data()
{
    QTest::addColumn<int>("softness");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<qreal>("pressure");
    QTest::addColumn<int>("alpha");

    QTest::newRow("default, a quarter") << 0 << 0.0 << 0.25 << 64;
    QTest::newRow("default, full") << 0 << 0.0 << 1.0 << 255;
    QTest::newRow("soft") << 100 << 0.0 << 0.25 << 180; // 255 * 0.25^(1/4)
    QTest::newRow("hard") << -100 << 0.0 << 0.5 << 16;  // 255 * 0.5^4
    QTest::newRow("below the minimum") << 0 << 0.3 << 0.25 << 0;
}

void TestPressureCurve::curveReachesUpdateBrush()
{
    QFETCH(int, softness);
    QFETCH(double, minimum);
    QFETCH(qreal, pressure);
    QFETCH(int, alpha);

    auto canvas = makeStrokeCanvas();
    canvas->pressureCurve = PressureCurve(softness, minimum, 1.0);
    canvas->alphaSource = 0;
    canvas->opacityDivisor = 1;
    canvas->minOpacity = 0;
    canvas->widthSource = 0;
    canvas->minWidth = 0;
    canvas->widthDivisor = 10;
    tabletStroke(canvas.get(), stylus, {QPoint(20, 20), QPoint(60, 20)}, pressure);
    QCOMPARE(canvas->penColor.alpha(), alpha);
    QCOMPARE(canvas->strokePen.widthF(), qreal(float(alpha) / 10.0f)); // in float, as computed

    // A mouse has no pressure to bend: it draws pressed fully.
    mouseStroke(canvas.get(), {QPoint(20, 60), QPoint(60, 60)});
    QCOMPARE(canvas->penColor.alpha(), 255);
}

// Tablet > Pressure Curve...: the controls bend the plotted curve, the test
// area's pen shows on it, and OK applies the curve and remembers it.
void TestPressureCurve::dialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("applied");

    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Restore Defaults, then OK") << "defaults" << true;
}

void TestPressureCurve::dialog()
{
    QFETCH(QString, button);
    QFETCH(bool, applied);

    auto *canvas = new TabletCanvas;
    MainWindow window(canvas);
    const PressureCurve before(-20, 0.0, 0.9);
    canvas->pressureCurve = before;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalDialogDriver driver;
    QString shownReading;
    double markedPressure = -1;
    PressureCurve plotted;
    driver.expect([&](QDialog *dialog) {
        auto *curveDialog = qobject_cast<PressureCurveDialog *>(dialog);
        if (!curveDialog)
            return false;
        if (curveDialog->curve() != before) // opens on the curve in force
            return false;
        curveDialog->softnessSlider->setValue(100);
        curveDialog->minimumBox->setValue(10);
        curveDialog->maximumBox->setValue(100);
        plotted = curveDialog->curve();

        // The pen pressing the test area at 0.4, through the window system.
        QWindow *handle = dialog->windowHandle();
        const QPointF local = curveDialog->testArea->mapTo(dialog, QPoint(30, 30));
        QWindowSystemInterface::handleTabletEvent(handle, stylus, local, handle->mapToGlobal(local),
                                                  Qt::LeftButton, 0.4, 0, 0, 0, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
        shownReading = curveDialog->reading->text();
        markedPressure = curveDialog->plot->pressure();
        QWindowSystemInterface::handleTabletEvent(handle, stylus, local, handle->mapToGlobal(local),
                                                  Qt::NoButton, 0, 0, 0, 0, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();

        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (button == "defaults") {
            buttons->button(QDialogButtonBox::RestoreDefaults)->click();
            plotted = curveDialog->curve();
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            buttons->button(button == "ok" ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
        }
        return true;
    });
    window.tabletDialogs->pressureCurveAction->trigger();
    QVERIFY2(driver.allHandled() && driver.problems.isEmpty(),
             qPrintable(driver.problems.join("; ")));

    // 0.4 between the thresholds 0.1 and 1 is a third of the way: soft, that
    // is (1/3)^(1/4) = 0.76.
    QCOMPARE(markedPressure, 0.4);
    QCOMPARE(shownReading, QStringLiteral("Pen pressure: 40 % gives 76 %"));

    const PressureCurve expected = applied ? plotted : before;
    QCOMPARE(canvas->pressureCurve, expected);
    if (button == "defaults")
        QVERIFY(canvas->pressureCurve.isIdentity());
    // What OK applied is what the next start reads; Cancel writes nothing.
    QCOMPARE(PressureCurve::loadSaved(), applied ? expected : PressureCurve());
}

int main(int argc, char **argv)
{
    TabletApplication app(argc, argv);
    TestPressureCurve test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pressurecurve.moc"
