#ifndef POINTEREVENT_H
#define POINTEREVENT_H

#include "pen/pressurecurve.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QTabletEvent>

#include <cmath>

// One pen event, whatever device it came from: the canvas's pointer handling
// sees only this, so mouse and tablet input share one path. Every pointer
// event is made here, by the two functions below.
struct PointerEvent
{
    QEvent::Type type = QEvent::None; // MouseButtonPress, MouseButtonRelease or MouseMove
    QPoint pos;                       // canvas (view) coordinates, posF rounded
    int pressure = 0;                 // 0..255
    QPointF posF;                     // canvas (view) coordinates, finer than a pixel
    qreal xTilt = 0;                  // degrees from upright; 0 for a mouse
    qreal yTilt = 0;
    qint64 time = 0;    // the event's timestamp, in milliseconds
    bool mouse = false; // from a mouse, which has no pressure of its own
    // A move with the primary button up: whatever is under the pointer, the
    // pen is not on the surface.
    bool hovering = false;
    // Ctrl was held: a press takes the colour under the pointer instead of
    // painting.
    bool picksColour = false;

    // A mouse carries no pressure, so it draws as a stylus pressed fully.
    // A double-click is a press like any other. Only the primary button
    // presses and releases the pen: the others give None, as do other types.
    static PointerEvent fromMouseEvent(const QMouseEvent &event)
    {
        PointerEvent pointer;
        pointer.type = mouseTypeFor(event.type(), event.button());
        pointer.placeAt(event.position());
        pointer.pressure = 255;
        pointer.time = qint64(event.timestamp());
        pointer.mouse = true;
        pointer.hovering
                = pointer.type == QEvent::MouseMove && !event.buttons().testFlag(Qt::LeftButton);
        pointer.picksColour = event.modifiers().testFlag(Qt::ControlModifier);
        return pointer;
    }

    // Tablet pressure 0..1, through the pressure curve, scaled to 0..255, the
    // range the pen settings expect. A driver's value beyond that range is
    // held to it, and one that is not a number counts as no pressure: scaled
    // as it came, it could overflow the int. So does a tilt that is not a
    // number. The stylus's tip is the primary button; its barrel buttons
    // press nothing.
    static PointerEvent fromTabletEvent(const QTabletEvent &event,
                                        const PressureCurve &curve = PressureCurve())
    {
        PointerEvent pointer;
        pointer.type = mouseTypeFor(event.type(), event.button());
        pointer.placeAt(event.position());
        pointer.pressure = qRound(curve.map(event.pressure()) * 255);
        pointer.xTilt = std::isfinite(event.xTilt()) ? event.xTilt() : 0;
        pointer.yTilt = std::isfinite(event.yTilt()) ? event.yTilt() : 0;
        pointer.time = qint64(event.timestamp());
        pointer.hovering
                = pointer.type == QEvent::MouseMove && !event.buttons().testFlag(Qt::LeftButton);
        pointer.picksColour = event.modifiers().testFlag(Qt::ControlModifier);
        return pointer;
    }

    // Positions are held within +-2^24 (far beyond any screen), so that the
    // view and layer arithmetic on them (device pixel ratio, zoom up to 8, pan
    // offsets, stroke rectangles) stays within int. A press or move at a
    // position that is not a number goes nowhere and is dropped; a release
    // still lifts the pen.
    static constexpr qreal PositionLimit = 16777216.0;
    void placeAt(const QPointF &position)
    {
        if (std::isnan(position.x()) || std::isnan(position.y())) {
            if (type != QEvent::MouseButtonRelease)
                type = QEvent::None;
            return;
        }
        posF = QPointF(qBound(-PositionLimit, position.x(), PositionLimit),
                       qBound(-PositionLimit, position.y(), PositionLimit));
        pos = posF.toPoint();
    }

    static QEvent::Type mouseTypeFor(QEvent::Type type, Qt::MouseButton button)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
            return button == Qt::LeftButton ? QEvent::MouseButtonPress : QEvent::None;
        case QEvent::MouseButtonRelease:
        case QEvent::TabletRelease:
            return button == Qt::LeftButton ? QEvent::MouseButtonRelease : QEvent::None;
        case QEvent::MouseMove:
        case QEvent::TabletMove:
            return QEvent::MouseMove;
        default:
            return QEvent::None;
        }
    }
};

#endif // POINTEREVENT_H
