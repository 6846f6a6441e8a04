#ifndef TABLETDEVICE_H
#define TABLETDEVICE_H

#include <QPointingDevice>
#include <qpa/qwindowsysteminterface.h>

// A pointing device with position and pressure, owned by parent and known to
// the window system interface, so that events given to it in that device's
// name are delivered as a real tablet's are.
inline QPointingDevice *makeTabletDevice(QObject *parent, const char *name, qint64 id,
                                         QInputDevice::DeviceType type,
                                         QPointingDevice::PointerType pointer)
{
    auto *device = new QPointingDevice(QString::fromLatin1(name), id, type, pointer,
                                       QInputDevice::Capability::Position
                                               | QInputDevice::Capability::Pressure,
                                       1, 3, QString(), QPointingDeviceUniqueId(), parent);
    QWindowSystemInterface::registerInputDevice(device);
    return device;
}

#endif // TABLETDEVICE_H
