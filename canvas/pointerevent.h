#ifndef POINTEREVENT_H
#define POINTEREVENT_H

#include <QEvent>
#include <QPoint>

// One pen event, whatever device it came from: the canvas's pointer handling
// sees only this, so mouse and tablet input share one path.
struct PointerEvent
{
    QEvent::Type type = QEvent::None; // MouseButtonPress, MouseButtonRelease or MouseMove
    QPoint pos; // canvas (view) coordinates
    int pressure = 0; // 0..255
};

#endif // POINTEREVENT_H
