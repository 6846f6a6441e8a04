/*
 * Injects tablet and mouse events at the window system level and compares the tester dialog's
 * labels with what was sent. Before each test, init builds a fresh main window, opens the dialog
 * through its menu action and makes the stylus the sending device. The tablet() and mouse()
 * helpers turn a test area point into window and global coordinates and flush the event queue, so
 * labels can be read as soon as they return. The devices are made once and shared, while window
 * and dialog go in cleanup.
 */
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"
#include "ui/pentestarea.h"
#include "ui/tabletdialogs.h"
#include "ui/tablettesterdialog.h"

#include "tabletdevice.h"

#include <QLabel>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

// Tablet > Test Tablet... shows what the pen sends over its test area, from
// real tablet and mouse events as the window system hands them to Qt.
class TestTabletTester : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsWhatThePenSends();
    void eventRate_data();
    void eventRate();
    void mouseEventsFromThePen();
    void oneTesterAtATime();

private:
    // Tablet and mouse input at a point of the tester's test area.
    void tablet(const QPoint &pos, Qt::MouseButtons buttons, qreal pressure, qreal xTilt = 0,
                qreal yTilt = 0, ulong timestamp = 0);
    void mouse(const QPoint &pos, QEvent::Type type, Qt::MouseButtons buttons,
               Qt::MouseEventSource source, const QPointingDevice *device);

    QPointingDevice *stylus = nullptr;
    QPointingDevice *eraserEnd = nullptr;
    QPointingDevice *airbrush = nullptr;
    const QPointingDevice *tabletDevice = nullptr; // the one tablet() sends as
    MainWindow *window = nullptr;
    TabletCanvas *canvas = nullptr;
    // The dialog is deleted on close, so a test that closes it must fetch this pointer again
    // before using it.
    TabletTesterDialog *tester = nullptr;
};

void TestTabletTester::initTestCase()
{
    stylus = makeTabletDevice(this, "test stylus", 9201, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen);
    // The eraser end is a device of its own with the same device type as the pen tip, so the
    // pointer type is what the tester has to tell them apart by.
    eraserEnd = makeTabletDevice(this, "test stylus eraser", 9202, QInputDevice::DeviceType::Stylus,
                                 QPointingDevice::PointerType::Eraser);
    airbrush = makeTabletDevice(this, "test airbrush", 9203, QInputDevice::DeviceType::Airbrush,
                                QPointingDevice::PointerType::Pen);
}

void TestTabletTester::init()
{
    canvas = new TabletCanvas;
    window = new MainWindow(canvas);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->tabletDialogs->testTabletAction->trigger();
    tester = window->tabletDialogs->tester();
    QVERIFY(tester);
    QVERIFY(QTest::qWaitForWindowExposed(tester));
    tabletDevice = stylus;
}

void TestTabletTester::cleanup()
{
    delete window; // and the tester with it
    window = nullptr;
}

void TestTabletTester::tablet(const QPoint &pos, Qt::MouseButtons buttons, qreal pressure,
                              qreal xTilt, qreal yTilt, ulong timestamp)
{
    QWindow *handle = tester->windowHandle();
    // The event is addressed to the dialog's window, so the test area point is first moved into
    // dialog coordinates. The global position is derived from the same point, which keeps the two
    // consistent.
    const QPointF local = tester->testArea->mapTo(tester, QPointF(pos));
    QWindowSystemInterface::handleTabletEvent(handle, timestamp, tabletDevice, local,
                                              handle->mapToGlobal(local), buttons, pressure, xTilt,
                                              yTilt, 0, 0, 0);
    // Handles the queued event now, before the caller looks at a label.
    QWindowSystemInterface::flushWindowSystemEvents();
}

void TestTabletTester::mouse(const QPoint &pos, QEvent::Type type, Qt::MouseButtons buttons,
                             Qt::MouseEventSource source, const QPointingDevice *device)
{
    QWindow *handle = tester->windowHandle();
    const QPointF local = tester->testArea->mapTo(tester, QPointF(pos));
    // A move changes no button and is sent with NoButton as its cause; every other type is sent as
    // a change of the left button.
    QWindowSystemInterface::handleMouseEvent(
            handle, device, local, handle->mapToGlobal(local), buttons,
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, Qt::NoModifier,
            source);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void TestTabletTester::showsWhatThePenSends()
{
    QCOMPARE(tester->device->text(), QStringLiteral("-"));
    canvas->pressureCurve = PressureCurve(100, 0.0, 1.0); // the one strokes use, shown too

    tablet(QPoint(40, 30), Qt::LeftButton, 0.25, 30, -15);
    QCOMPARE(tester->device->text(), QStringLiteral("stylus"));
    QCOMPARE(tester->pointer->text(), QStringLiteral("pen tip"));
    QCOMPARE(tester->rawPressure->text(), QStringLiteral("0.250"));
    // This curve turns 0.25 into 0.707, so a label that merely repeated the raw pressure would
    // fail here.
    QCOMPARE(tester->curvedPressure->text(), QStringLiteral("0.707"));
    QCOMPARE(tester->tilt->text(), QStringLiteral("x 30.0°, y -15.0°"));
    QCOMPARE(tester->position->text(), QStringLiteral("40.00, 30.00"));

    // Hovering still reports; the curve as changed since is the one shown.
    canvas->pressureCurve = PressureCurve();
    tablet(QPoint(50, 35), Qt::NoButton, 0.0);
    QCOMPARE(tester->rawPressure->text(), QStringLiteral("0.000"));
    QCOMPARE(tester->position->text(), QStringLiteral("50.00, 35.00"));

    tabletDevice = eraserEnd;
    tablet(QPoint(60, 40), Qt::LeftButton, 0.5);
    QCOMPARE(tester->pointer->text(), QStringLiteral("eraser end"));
    // The default curve set above leaves 0.5 as it is, so the curve from the start of the test no
    // longer applies.
    QCOMPARE(tester->curvedPressure->text(), QStringLiteral("0.500"));
    tablet(QPoint(60, 40), Qt::NoButton, 0);

    tabletDevice = airbrush;
    tablet(QPoint(70, 40), Qt::NoButton, 0);
    QCOMPARE(tester->device->text(), QStringLiteral("airbrush"));
}

// The rate comes from the events' timestamps over the last second.
void TestTabletTester::eventRate_data()
{
    QTest::addColumn<int>("interval"); // ms between events
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");

    // The spacing of the events decides, not their number: 40 events 5 ms apart span only 195 ms
    // and still mean 1000 / 5 = 200 Hz. A single event has no spacing, hence the dash.
    QTest::newRow("one event") << 5 << 1 << "-";
    QTest::newRow("200 Hz") << 5 << 40 << "200 Hz";
    QTest::newRow("7 ms apart") << 7 << 40 << "143 Hz";
    // These events span 199 * 16 = 3184 ms, well over a second; 1000 / 16 = 62.5 is shown rounded
    // up.
    QTest::newRow("16 ms apart, the last second counted") << 16 << 200 << "63 Hz";
}

void TestTabletTester::eventRate()
{
    QFETCH(int, interval);
    QFETCH(int, count);
    QFETCH(QString, shown);

    const ulong start = 100000;
    for (int i = 0; i < count; ++i)
        tablet(QPoint(20 + i % 100, 30), Qt::NoButton, 0, 0, 0, start + ulong(i * interval));
    QCOMPARE(tester->rate->text(), shown);
}

// Mouse events that the platform or Qt made from the pen are counted apart
// from a real mouse's.
void TestTabletTester::mouseEventsFromThePen()
{
    tablet(QPoint(30, 30), Qt::NoButton, 0);
    QCOMPARE(tester->mouseFromPen->text(), QStringLiteral("-"));

    const QPointingDevice *mouseDevice = QPointingDevice::primaryPointingDevice();
    mouse(QPoint(30, 30), QEvent::MouseMove, Qt::NoButton, Qt::MouseEventNotSynthesized,
          mouseDevice);
    QCOMPARE(tester->mouseFromPen->text(), QStringLiteral("none (1 other mouse event(s))"));

    mouse(QPoint(35, 30), QEvent::MouseMove, Qt::NoButton, Qt::MouseEventSynthesizedByQt, stylus);
    mouse(QPoint(36, 30), QEvent::MouseMove, Qt::NoButton, Qt::MouseEventSynthesizedBySystem,
          stylus);
    QVERIFY2(tester->mouseFromPen->text().startsWith(QStringLiteral("2, made from the pen")),
             qPrintable(tester->mouseFromPen->text()));
}

void TestTabletTester::oneTesterAtATime()
{
    window->tabletDialogs->testTabletAction->trigger();
    QCOMPARE(window->tabletDialogs->tester(), tester);
    QCOMPARE(window->findChildren<TabletTesterDialog *>().size(), 1);
    tester->close(); // deleted on close
    // Qt defers the deletion on close to the event loop, so the pointer is polled until it is
    // null.
    QTRY_VERIFY(!window->tabletDialogs->tester());
    window->tabletDialogs->testTabletAction->trigger();
    QVERIFY(window->tabletDialogs->tester());
    QVERIFY(window->tabletDialogs->tester()->isVisible());
    tester = window->tabletDialogs->tester();
}

int main(int argc, char **argv)
{
    // Written out because QTEST_MAIN would create a plain QApplication. The application is
    // declared first so that it exists before the test object and outlives it.
    TabletApplication app(argc, argv);
    TestTabletTester test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tablettester.moc"
