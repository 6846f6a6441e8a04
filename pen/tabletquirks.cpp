/*
 * Both functions judge by the event and the arguments alone and keep no state, so the caller has
 * to store the device kind returned and pass it in with the next event.
 */
#include "pen/tabletquirks.h"

#include "canvas/tabletcanvas.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>

bool TabletQuirks::isMouseFromTablet(const QMouseEvent &event)
{
    if (event.source() != Qt::MouseEventSynthesizedByQt
        && event.source() != Qt::MouseEventSynthesizedBySystem)
        return false;
    const QPointingDevice *device = event.pointingDevice();
    // An event without a device counts as the tablet's, since nothing shows that it came from
    // touch.
    return !device
            || (device->type() != QInputDevice::DeviceType::TouchScreen
                && device->type() != QInputDevice::DeviceType::TouchPad);
}

int TabletQuirks::deviceKindAfter(int deviceKind, const QTabletEvent &event)
{
    if (deviceKind != TabletCanvas::StylusDevice && deviceKind != TabletCanvas::EraserDevice)
        return deviceKind;
    switch (event.pointerType()) {
    case QPointingDevice::PointerType::Eraser:
        return TabletCanvas::EraserDevice;
    case QPointingDevice::PointerType::Pen:
        return TabletCanvas::StylusDevice;
    default:
        return deviceKind;
    }
}
