/*
 * Two stateless decisions for the pen path: whether a mouse event merely repeats the pen's input,
 * and which device kind holds after a tablet event.
 */
#include "pen/tabletquirks.h"

#include "pen/penkinds.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

bool TabletQuirks::isMouseFromTablet(const QMouseEvent &event)
{
    if (event.source() != Qt::MouseEventSynthesizedByQt
        && event.source() != Qt::MouseEventSynthesizedBySystem)
        return false;
    const QPointingDevice *device = event.pointingDevice();
    // A synthesized event without a device counts as the tablet's; a touch screen's or touch pad's
    // does not, so touch input still gets through.
    return !device
            || (device->type() != QInputDevice::DeviceType::TouchScreen
                && device->type() != QInputDevice::DeviceType::TouchPad);
}

int TabletQuirks::deviceKindAfter(int deviceKind, const QTabletEvent &event)
{
    if (deviceKind != PenKinds::StylusDevice && deviceKind != PenKinds::EraserDevice)
        return deviceKind;
    switch (event.pointerType()) {
    case QPointingDevice::PointerType::Eraser:
        return PenKinds::EraserDevice;
    case QPointingDevice::PointerType::Pen:
        return PenKinds::StylusDevice;
    default:
        return deviceKind;
    }
}
