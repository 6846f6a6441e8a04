#ifndef WINDOWINPUT_H
#define WINDOWINPUT_H

#include <QPointingDevice>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// Input as a platform plugin hands it to Qt: queued in the window system
// interface for the window that holds widget, then delivered by Qt's own
// routing (grabs, synthesized events, propagation). Positions are given in the
// widget, which must be in a shown window; they may lie outside it.

inline void windowMouse(QWidget *widget, QEvent::Type type, const QPoint &pos,
                        Qt::MouseButtons buttons, Qt::MouseButton button,
                        const QPointingDevice *device = QPointingDevice::primaryPointingDevice(),
                        Qt::MouseEventSource source = Qt::MouseEventNotSynthesized)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), pos);
    QWindowSystemInterface::handleMouseEvent(window, device, local, window->mapToGlobal(local),
                                             buttons, button, type, Qt::NoModifier, source);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A tablet event: pressed while buttons holds the left button, hovering without.
inline void windowTablet(QWidget *widget, const QPointingDevice *device, const QPoint &pos,
                         Qt::MouseButtons buttons, qreal pressure)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), pos);
    QWindowSystemInterface::handleTabletEvent(window, device, local, window->mapToGlobal(local),
                                              buttons, pressure, 0, 0, 0, 0, 0);
    QWindowSystemInterface::flushWindowSystemEvents();
}

inline void windowProximity(QWidget *widget, const QPointingDevice *device, bool entering)
{
    QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(widget->window()->windowHandle(),
                                                                 device, entering);
    QWindowSystemInterface::flushWindowSystemEvents();
}

#endif // WINDOWINPUT_H
