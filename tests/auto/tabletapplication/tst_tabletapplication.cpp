/*
 * Sends tablet proximity events to the application object and checks which kind of device the
 * canvas then draws for, both by the stroke that follows and by the canvas's stored kind. Events
 * go in directly or through the window system queue, and end at the canvas the application points
 * to. The fixture and the application share that canvas: it is made afresh for each test row and
 * must be unhooked from the application before it is deleted. A last test checks the desktop entry
 * name and the window icon, which need no canvas.
 */
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "canvasspy.h"
#include "pointerinput.h"
#include "strokecanvas.h"

#include <QFileInfo>
#include <QIcon>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <utility>

using DeviceType = QInputDevice::DeviceType;
using PointerType = QPointingDevice::PointerType;

Q_DECLARE_METATYPE(QEvent::Type)
Q_DECLARE_METATYPE(QInputDevice::DeviceType)
Q_DECLARE_METATYPE(QPointingDevice::PointerType)

namespace {

// What a stroke draws.
enum class Drawn { Line, Dabs, Erased, Nothing };

// Only the type and the device carry meaning; position, pressure, tilt and buttons stay empty. The
// event keeps the device pointer without owning it, so the device must outlive the event. Any
// tablet event type may be passed, not just the two proximity ones.
QTabletEvent proximityEvent(QEvent::Type type, const QPointingDevice *device)
{
    return QTabletEvent(type, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                        Qt::NoButton, Qt::NoButton);
}

} // namespace

// The macro specialises a template at global scope, so it has to stand after the unnamed namespace
// closes. It lets the enum serve as a test data column.
Q_DECLARE_METATYPE(Drawn)

class TestTabletApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proximityPicksHowStrokesDraw_data();
    void proximityPicksHowStrokesDraw();
    void proximityThroughWindowSystem_data();
    void proximityThroughWindowSystem();
    void otherTabletEventsLeaveDeviceKind();
    void proximityWithoutCanvas();
    void identityNamesTheDesktopEntryAndIcon();

private:
    // The cast holds because main() creates a TabletApplication as the one application object.
    TabletApplication *app() const { return static_cast<TabletApplication *>(qApp); }
    TabletCanvas *canvas = nullptr;
};

// Qt Test runs this before every data row, so no kind or paint carries over from one row to the
// next. release() hands ownership to the raw pointer, which cleanup() deletes.
void TestTabletApplication::init()
{
    canvas = makeStrokeCanvas().release();
    app()->canvas = canvas;
}

// The application's pointer is cleared first, so that it never points to a deleted canvas. This
// also runs after a failed check, so tests need not tidy up themselves.
void TestTabletApplication::cleanup()
{
    app()->canvas = nullptr;
    delete canvas;
    canvas = nullptr;
}

// The pointer type matters only for a stylus, where the eraser end erases. Devices that are
// neither stylus, airbrush nor puck draw a line too, but with a notice.
void TestTabletApplication::proximityPicksHowStrokesDraw_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<DeviceType>("device");
    QTest::addColumn<PointerType>("pointer");
    QTest::addColumn<Drawn>("drawn");
    QTest::addColumn<QString>("tip"); // shown once for each move that paints

    const QString none;
    const QString unsupported = "This input device is not supported by the example.";
    const QString unknown = "Unknown tablet device - treating as stylus";
    const auto enter = QEvent::TabletEnterProximity;
    const auto leave = QEvent::TabletLeaveProximity;
    QTest::newRow("stylus pen") << enter << DeviceType::Stylus << PointerType::Pen << Drawn::Line
                                << none;
    QTest::newRow("stylus, unknown pointer")
            << enter << DeviceType::Stylus << PointerType::Unknown << Drawn::Line << none;
    QTest::newRow("stylus eraser end")
            << enter << DeviceType::Stylus << PointerType::Eraser << Drawn::Erased << none;
    QTest::newRow("airbrush") << enter << DeviceType::Airbrush << PointerType::Pen << Drawn::Dabs
                              << none;
    // The device type wins over the pointer type: an airbrush reporting an eraser still sprays
    // dabs.
    QTest::newRow("airbrush, eraser pointer")
            << enter << DeviceType::Airbrush << PointerType::Eraser << Drawn::Dabs << none;
    QTest::newRow("puck") << enter << DeviceType::Puck << PointerType::Cursor << Drawn::Nothing
                          << unsupported;
    QTest::newRow("mouse") << enter << DeviceType::Mouse << PointerType::Generic << Drawn::Line
                           << unknown;
    QTest::newRow("touch screen") << enter << DeviceType::TouchScreen << PointerType::Finger
                                  << Drawn::Line << unknown;
    QTest::newRow("touchpad") << enter << DeviceType::TouchPad << PointerType::Finger << Drawn::Line
                              << unknown;
    QTest::newRow("keyboard") << enter << DeviceType::Keyboard << PointerType::Generic
                              << Drawn::Line << unknown;
    QTest::newRow("unknown device")
            << enter << DeviceType::Unknown << PointerType::Unknown << Drawn::Line << unknown;
    // Leaving proximity tells the device as well.
    QTest::newRow("airbrush leaving")
            << leave << DeviceType::Airbrush << PointerType::Pen << Drawn::Dabs << none;
    QTest::newRow("puck leaving") << leave << DeviceType::Puck << PointerType::Cursor
                                  << Drawn::Nothing << unsupported;
    QTest::newRow("stylus leaving")
            << leave << DeviceType::Stylus << PointerType::Pen << Drawn::Line << none;
}

// A proximity event, entering or leaving, is consumed (the base class would
// answer false) and makes the next stroke, from that device, draw as that
// kind of device draws: a line, airbrush dabs, the eraser end's erased line,
// or nothing but a notice.
void TestTabletApplication::proximityPicksHowStrokesDraw()
{
    QFETCH(QEvent::Type, type);
    QFETCH(DeviceType, device);
    QFETCH(PointerType, pointer);
    QFETCH(Drawn, drawn);
    QFETCH(QString, tip);

    // Another kind of device came first, so that every row changes how strokes draw.
    const DeviceType previous = drawn == Drawn::Line ? DeviceType::Airbrush : DeviceType::Stylus;
    const QPointingDevice other("test other", 2, previous, PointerType::Pen,
                                QInputDevice::Capability::Position, 1, 2);
    QTabletEvent before = proximityEvent(QEvent::TabletEnterProximity, &other);
    QCoreApplication::sendEvent(app(), &before);

    const QPointingDevice tablet("test tablet", 1, device, pointer,
                                 QInputDevice::Capability::Position, 1, 2);
    QTabletEvent event = proximityEvent(type, &tablet);
    QVERIFY(QCoreApplication::sendEvent(app(), &event));

    // Created after both proximity events, so the tips compared at the end are those of the stroke
    // alone.
    CanvasSpy spy(canvas);
    if (drawn == Drawn::Erased)
        canvas->currentLayer->fill(Qt::blue); // something to erase
    // A copy taken after the blue fill, so that only the stroke counts as change. It shares pixels
    // with the layer until the stroke writes to it, then keeps the old ones.
    const QImage blank = *canvas->currentLayer;
    // Pressure 7 of 255 gives the airbrush a solid fill.
    tabletStroke(canvas, &tablet, {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60)}, 7.0 / 255.0);
    const QImage &layer = *canvas->currentLayer;

    // (40, 20) lies on the line and between the dabs, (20, 28) inside the
    // first dab and off the line.
    switch (drawn) {
    case Drawn::Line:
        // Whole coordinates fall on pixel corners, so a thin line along x = 20 touches columns 19
        // and 20, and one along x = 60 touches 59 and 60. QRect includes both corner points, which
        // gives 19 to 60 each way.
        QCOMPARE(changedArea(blank, layer), QRect(QPoint(19, 19), QPoint(60, 60)));
        QVERIFY(qAlpha(layer.pixel(40, 20)) > 0);
        break;
    case Drawn::Erased:
        QCOMPARE(changedArea(blank, layer), QRect(QPoint(19, 19), QPoint(60, 60)));
        // The layer was opaque blue, so any alpha below 255 shows erasing; the pixel need not be
        // fully cleared.
        QVERIFY(qAlpha(layer.pixel(40, 20)) < 255);
        break;
    case Drawn::Dabs:
        // Dabs reach 10 pixels from their centres: 20 - 10 = 10 and 60 + 10 = 70. Pixel (20, 28)
        // is 8 from the first centre, while (40, 20) is 20 from both neighbouring centres and must
        // stay untouched.
        QVERIFY(dabsFill(changedArea(blank, layer), QRect(QPoint(10, 10), QPoint(70, 70))));
        QCOMPARE(layer.pixel(20, 28), qRgb(0, 0, 0));
        QCOMPARE(layer.pixel(40, 20), blank.pixel(40, 20));
        break;
    case Drawn::Nothing:
        QCOMPARE(layer, blank);
        break;
    }
    // Three stroke points make two moves, hence two equal notices. An empty tip demands that no
    // notice appears at all.
    const QStringList tips = tip.isEmpty() ? QStringList() : QStringList{tip, tip};
    QCOMPARE(spy.tips, tips);
}

void TestTabletApplication::proximityThroughWindowSystem_data()
{
    QTest::addColumn<bool>("enter");
    QTest::addColumn<DeviceType>("device");
    QTest::addColumn<PointerType>("pointer");
    // An int, because it is compared with the canvas's deviceKind, which the test also sets to a
    // plain number.
    QTest::addColumn<int>("kind");

    QTest::newRow("enter eraser") << true << DeviceType::Stylus << PointerType::Eraser
                                  << int(TabletCanvas::EraserDevice);
    QTest::newRow("enter airbrush") << true << DeviceType::Airbrush << PointerType::Pen
                                    << int(TabletCanvas::AirbrushDevice);
    QTest::newRow("leave puck") << false << DeviceType::Puck << PointerType::Cursor
                                << int(TabletCanvas::PuckDevice);
    QTest::newRow("leave pen") << false << DeviceType::Stylus << PointerType::Pen
                               << int(TabletCanvas::StylusDevice);
    QTest::newRow("enter mouse") << true << DeviceType::Mouse << PointerType::Generic
                                 << int(TabletCanvas::NoDevice);
}

// The same events as the platform plugins deliver them: queued in the window
// system interface and dispatched to the application object by the event loop.
void TestTabletApplication::proximityThroughWindowSystem()
{
    QFETCH(bool, enter);
    QFETCH(DeviceType, device);
    QFETCH(PointerType, pointer);
    QFETCH(int, kind);

    // Replaces the kind the canvas was made with, so a row expecting that same kind cannot pass
    // merely because its event was never delivered.
    canvas->deviceKind = -1;
    const qint64 uid = 4242;
    if (enter)
        QWindowSystemInterface::handleTabletEnterProximityEvent(int(device), int(pointer), uid);
    else
        QWindowSystemInterface::handleTabletLeaveProximityEvent(int(device), int(pointer), uid);
    // Dispatches the queued event now; without this the comparison could run before the
    // application has seen it.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(canvas->deviceKind, kind);
}

// Only proximity changes the kind: a press or move from another device does not.
void TestTabletApplication::otherTabletEventsLeaveDeviceKind()
{
    const QPointingDevice airbrush("test airbrush", 2, DeviceType::Airbrush, PointerType::Pen,
                                   QInputDevice::Capability::Position, 1, 2);
    for (QEvent::Type type : {QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease}) {
        QTabletEvent event = proximityEvent(type, &airbrush);
        QCoreApplication::sendEvent(app(), &event);
        // 2 is the kind the canvas from init() starts with, as nothing in this test sets it.
        // Checking inside the loop shows which event type changed it.
        QCOMPARE(canvas->deviceKind, 2);
    }
}

void TestTabletApplication::proximityWithoutCanvas()
{
    // Only the application loses its pointer. The fixture keeps the canvas, so its kind can still
    // be read below and cleanup() can delete it.
    app()->canvas = nullptr;
    const QPointingDevice puck("test puck", 3, DeviceType::Puck, PointerType::Cursor,
                               QInputDevice::Capability::Position, 1, 2);
    QTabletEvent enter = proximityEvent(QEvent::TabletEnterProximity, &puck);
    // The event must be consumed even with no canvas to tell; the leave event below then takes the
    // queued route.
    QVERIFY(QCoreApplication::sendEvent(app(), &enter));
    QWindowSystemInterface::handleTabletLeaveProximityEvent(int(DeviceType::Puck),
                                                            int(PointerType::Cursor), 4243);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(canvas->deviceKind, 2);
}

// The desktop entry named by the application id is the one the project
// installs, and the window icon carries both rendered sizes.
void TestTabletApplication::identityNamesTheDesktopEntryAndIcon()
{
    // QFINDTESTDATA gives an empty string when nothing is found, so a wrong application id fails
    // the isFile() check, which prints that id.
    const QString entry = QFINDTESTDATA(
            QStringLiteral("../../../data/%1.desktop").arg(QGuiApplication::desktopFileName()));
    QVERIFY2(QFileInfo(entry).isFile(), qPrintable(QGuiApplication::desktopFileName()));

    const QIcon icon = QGuiApplication::windowIcon();
    // The comparison is exact: a missing size, an extra one or another order fails.
    QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(48, 48), QSize(256, 256)}));
    const QImage small = icon.pixmap(QSize(48, 48)).toImage();
    QCOMPARE(small.size(), QSize(48, 48));
    // Drawn: the corner is transparent, the middle of the sheet opaque.
    QCOMPARE(qAlpha(small.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(small.pixel(24, 40)), 255);
}

// Written out instead of QTEST_MAIN, which would create a plain Qt application where app() needs a
// TabletApplication. The application is constructed first and so outlives the test object.
int main(int argc, char **argv)
{
    TabletApplication app(argc, argv);
    TestTabletApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabletapplication.moc"
