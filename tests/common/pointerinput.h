#ifndef POINTERINPUT_H
#define POINTERINPUT_H

#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <QPoint>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>

// Mouse and tablet events sent straight to a widget, as Qt would deliver them:
// the left button goes down with a press, is held during moves and is up with
// the release.

inline void sendMouse(QWidget *target, QEvent::Type type, const QPointF &pos,
                      Qt::MouseEventSource source = Qt::MouseEventNotSynthesized,
                      const QPointingDevice *device = QPointingDevice::primaryPointingDevice())
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier,
                      source, device);
    QCoreApplication::sendEvent(target, &event);
}

inline void sendTablet(QWidget *target, const QPointingDevice *device, QEvent::Type type,
                       const QPointF &pos, qreal pressure, qreal xTilt = 0, qreal yTilt = 0)
{
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons
            = type == QEvent::TabletRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QTabletEvent event(type, device, pos, target->mapToGlobal(pos), pressure, xTilt, yTilt, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
    QCoreApplication::sendEvent(target, &event);
}

// A wheel turn by angle (eighths of a degree; 120 a notch) and, from a
// touchpad, pixels, with the given keys held.
inline void sendWheel(QWidget *target, const QPoint &pos, const QPoint &angle,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      const QPoint &pixels = QPoint())
{
    QWheelEvent wheel(pos, target->mapToGlobal(QPointF(pos)), pixels, angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

// Press at the first point, move through the others, release at the last.
inline void mouseStroke(QWidget *target, const QList<QPoint> &points)
{
    sendMouse(target, QEvent::MouseButtonPress, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        sendMouse(target, QEvent::MouseMove, points[i]);
    sendMouse(target, QEvent::MouseButtonRelease, points.last());
}

// The same with a tablet device at one pressure; the release has none.
inline void tabletStroke(QWidget *target, const QPointingDevice *device,
                         const QList<QPoint> &points, qreal pressure)
{
    sendTablet(target, device, QEvent::TabletPress, points.first(), pressure);
    for (qsizetype i = 1; i < points.size(); ++i)
        sendTablet(target, device, QEvent::TabletMove, points[i], pressure);
    sendTablet(target, device, QEvent::TabletRelease, points.last(), 0);
}

#endif // POINTERINPUT_H
