#ifndef POINTEREVENT_H
#define POINTEREVENT_H

#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QTabletEvent>

// One pen event, whatever device it came from: the canvas's pointer handling
// sees only this, so mouse and tablet input share one path.
struct PointerEvent
{
    QEvent::Type type = QEvent::None; // MouseButtonPress, MouseButtonRelease or MouseMove
    QPoint pos;                       // canvas (view) coordinates
    int pressure = 0;                 // 0..255

    // A mouse carries no pressure, so it draws as a stylus pressed fully.
    // A double-click is a press like any other. Other event types give None.
    static PointerEvent fromMouseEvent(const QMouseEvent &event)
    {
        return {mouseTypeFor(event.type()), event.position().toPoint(), 255};
    }

    // Tablet pressure 0..1 scaled to 0..255, the range the pen settings expect.
    // A driver's value beyond that range is held to it, and one that is not a
    // number counts as no pressure: scaled as it came, it could overflow the int.
    static PointerEvent fromTabletEvent(const QTabletEvent &event)
    {
        const qreal pressure = event.pressure();
        const qreal held = pressure > 0 ? qMin(pressure, qreal(1)) : qreal(0);
        return {mouseTypeFor(event.type()), event.position().toPoint(), qRound(held * 255)};
    }

    static QEvent::Type mouseTypeFor(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
            return QEvent::MouseButtonPress;
        case QEvent::MouseButtonRelease:
        case QEvent::TabletRelease:
            return QEvent::MouseButtonRelease;
        case QEvent::MouseMove:
        case QEvent::TabletMove:
            return QEvent::MouseMove;
        default:
            return QEvent::None;
        }
    }
};

#endif // POINTEREVENT_H
