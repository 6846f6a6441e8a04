#ifndef PENDYNAMICS_H
#define PENDYNAMICS_H

struct PointerEvent;
class TabletCanvas;

// The pen's alpha, saturation and width from an event's pressure and tilt,
// as the canvas's source codes and mappings choose: what updateBrush does.
class PenDynamics
{
public:
    // Sets the canvas's penColor, strokePen and fillBrush for event.
    static void apply(TabletCanvas &canvas, const PointerEvent &event);
};

#endif // PENDYNAMICS_H
