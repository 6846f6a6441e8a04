#include "app/tabletapplication.h"

#include "canvas/tabletcanvas.h"

#include <QIcon>
#include <QTabletEvent>

TabletApplication::TabletApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // As the program is called: the name of its data folder
    // (~/.local/share/nibora) and its X11 window class.
    setApplicationName(QStringLiteral("nibora"));
    setOrganizationDomain(QStringLiteral("nibora.github.io"));
    setApplicationVersion(QStringLiteral(NIBORA_VERSION));
    // The installed desktop entry's name: Wayland compositors take the
    // window's icon and task bar entry from it.
    setDesktopFileName(QStringLiteral("io.github.nibora.Nibora"));
    QIcon icon;
    for (const char *size : {"48", "256"})
        icon.addFile(
                QStringLiteral(":/icons/%1/io.github.nibora.Nibora.png").arg(QLatin1String(size)));
    setWindowIcon(icon);
}

// Qt 6 reports a device type and a pointer type where the canvas expects one
// device kind. Anything else than a puck, a stylus's two ends and an airbrush
// counts as no device.
int TabletApplication::deviceKindOf(const QTabletEvent *event)
{
    switch (event->deviceType()) {
    case QInputDevice::DeviceType::Puck:
        return TabletCanvas::PuckDevice;
    case QInputDevice::DeviceType::Stylus:
        return event->pointerType() == QPointingDevice::PointerType::Eraser
                ? TabletCanvas::EraserDevice
                : TabletCanvas::StylusDevice;
    case QInputDevice::DeviceType::Airbrush:
        return TabletCanvas::AirbrushDevice;
    default:
        return TabletCanvas::NoDevice;
    }
}

bool TabletApplication::event(QEvent *e)
{
    if (e->type() == QEvent::TabletEnterProximity || e->type() == QEvent::TabletLeaveProximity) {
        if (canvas) {
            canvas->deviceKind = deviceKindOf(static_cast<QTabletEvent *>(e));
            // A pen out of range is off the surface, whether or not its
            // release arrived.
            if (e->type() == QEvent::TabletLeaveProximity)
                canvas->liftPen();
        }
        return true;
    }
    return QApplication::event(e);
}
