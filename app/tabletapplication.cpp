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
// device kind: 0 none, 1 puck, 2 stylus, 3 airbrush, 5 eraser (the stylus's
// other end). Anything else counts as unknown (0).
int TabletApplication::deviceKindOf(const QTabletEvent *event)
{
    switch (event->deviceType()) {
    case QInputDevice::DeviceType::Puck:
        return 1;
    case QInputDevice::DeviceType::Stylus:
        return event->pointerType() == QPointingDevice::PointerType::Eraser ? 5 : 2;
    case QInputDevice::DeviceType::Airbrush:
        return 3;
    default:
        return 0;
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
