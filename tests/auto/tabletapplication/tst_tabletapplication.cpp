#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"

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

// The device kind the canvas expects for what Qt 6 reports.
int expectedKind(DeviceType device, PointerType pointer)
{
    switch (device) {
    case DeviceType::Puck:
        return 1;
    case DeviceType::Stylus:
        return pointer == PointerType::Eraser ? 5 : 2;
    case DeviceType::Airbrush:
        return 3;
    default:
        return 0;
    }
}

QTabletEvent proximityEvent(QEvent::Type type, const QPointingDevice *device)
{
    return QTabletEvent(type, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                        Qt::NoButton, Qt::NoButton);
}

} // namespace

class TestTabletApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proximitySetsDeviceKind_data();
    void proximitySetsDeviceKind();
    void proximityThroughWindowSystem_data();
    void proximityThroughWindowSystem();
    void otherTabletEventsLeaveDeviceKind();
    void proximityWithoutCanvas();

private:
    TabletApplication *app() const { return static_cast<TabletApplication *>(qApp); }
    TabletCanvas *canvas = nullptr;
};

void TestTabletApplication::init()
{
    canvas = new TabletCanvas;
    app()->canvas = canvas;
}

void TestTabletApplication::cleanup()
{
    app()->canvas = nullptr;
    delete canvas;
    canvas = nullptr;
}

void TestTabletApplication::proximitySetsDeviceKind_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<DeviceType>("device");
    QTest::addColumn<PointerType>("pointer");

    const std::pair<DeviceType, const char *> devices[] = {
            {DeviceType::Unknown, "unknown"},
            {DeviceType::Mouse, "mouse"},
            {DeviceType::TouchScreen, "touchscreen"},
            {DeviceType::TouchPad, "touchpad"},
            {DeviceType::Puck, "puck"},
            {DeviceType::Stylus, "stylus"},
            {DeviceType::Airbrush, "airbrush"},
            {DeviceType::Keyboard, "keyboard"},
    };
    const std::pair<PointerType, const char *> pointers[] = {
            {PointerType::Unknown, "unknown"}, {PointerType::Generic, "generic"},
            {PointerType::Finger, "finger"},   {PointerType::Pen, "pen"},
            {PointerType::Eraser, "eraser"},   {PointerType::Cursor, "cursor"},
    };
    for (QEvent::Type type : {QEvent::TabletEnterProximity, QEvent::TabletLeaveProximity}) {
        for (const auto &[device, deviceName] : devices) {
            for (const auto &[pointer, pointerName] : pointers) {
                QTest::addRow("%s %s/%s", type == QEvent::TabletEnterProximity ? "enter" : "leave",
                              deviceName, pointerName)
                        << type << device << pointer;
            }
        }
    }
}

// Every proximity event, entering or leaving, reports its device kind to the
// canvas and is consumed: the base class would answer false.
void TestTabletApplication::proximitySetsDeviceKind()
{
    QFETCH(QEvent::Type, type);
    QFETCH(DeviceType, device);
    QFETCH(PointerType, pointer);

    const QPointingDevice tablet("test tablet", 1, device, pointer,
                                 QInputDevice::Capability::Position, 1, 2);
    canvas->deviceKind = -1;
    QTabletEvent event = proximityEvent(type, &tablet);
    QVERIFY(QCoreApplication::sendEvent(app(), &event));
    QCOMPARE(canvas->deviceKind, expectedKind(device, pointer));
}

void TestTabletApplication::proximityThroughWindowSystem_data()
{
    QTest::addColumn<bool>("enter");
    QTest::addColumn<DeviceType>("device");
    QTest::addColumn<PointerType>("pointer");

    QTest::newRow("enter eraser") << true << DeviceType::Stylus << PointerType::Eraser;
    QTest::newRow("enter airbrush") << true << DeviceType::Airbrush << PointerType::Pen;
    QTest::newRow("leave puck") << false << DeviceType::Puck << PointerType::Cursor;
    QTest::newRow("leave pen") << false << DeviceType::Stylus << PointerType::Pen;
    QTest::newRow("enter mouse") << true << DeviceType::Mouse << PointerType::Generic;
}

// The same events as the platform plugins deliver them: queued in the window
// system interface and dispatched to the application object by the event loop.
void TestTabletApplication::proximityThroughWindowSystem()
{
    QFETCH(bool, enter);
    QFETCH(DeviceType, device);
    QFETCH(PointerType, pointer);

    canvas->deviceKind = -1;
    const qint64 uid = 4242;
    if (enter)
        QWindowSystemInterface::handleTabletEnterProximityEvent(int(device), int(pointer), uid);
    else
        QWindowSystemInterface::handleTabletLeaveProximityEvent(int(device), int(pointer), uid);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(canvas->deviceKind, expectedKind(device, pointer));
}

// Only proximity changes the kind: a press or move from another device does not.
void TestTabletApplication::otherTabletEventsLeaveDeviceKind()
{
    const QPointingDevice airbrush("test airbrush", 2, DeviceType::Airbrush, PointerType::Pen,
                                   QInputDevice::Capability::Position, 1, 2);
    for (QEvent::Type type : {QEvent::TabletPress, QEvent::TabletMove, QEvent::TabletRelease}) {
        QTabletEvent event = proximityEvent(type, &airbrush);
        QCoreApplication::sendEvent(app(), &event);
        QCOMPARE(canvas->deviceKind, 2);
    }
}

void TestTabletApplication::proximityWithoutCanvas()
{
    app()->canvas = nullptr;
    const QPointingDevice puck("test puck", 3, DeviceType::Puck, PointerType::Cursor,
                               QInputDevice::Capability::Position, 1, 2);
    QTabletEvent enter = proximityEvent(QEvent::TabletEnterProximity, &puck);
    QVERIFY(QCoreApplication::sendEvent(app(), &enter));
    QWindowSystemInterface::handleTabletLeaveProximityEvent(int(DeviceType::Puck),
                                                            int(PointerType::Cursor), 4243);
    QWindowSystemInterface::flushWindowSystemEvents();
    QCOMPARE(canvas->deviceKind, 2);
}

int main(int argc, char **argv)
{
    TabletApplication app(argc, argv);
    TestTabletApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabletapplication.moc"
