#ifndef PENDYNAMICS_H
#define PENDYNAMICS_H

#include <QBrush>
#include <QColor>
#include <QPen>

struct PointerEvent;

// The pen's alpha, saturation and width from an event's pressure and tilt,
// as the source codes and mappings choose: what the canvas's updateBrush
// does.
class PenDynamics
{
public:
    // The settings the pen follows, as the canvas's fields of these names
    // hold them.
    struct Mapping
    {
        int alphaSource = 0;      // 0 pressure, 1 tilt, 2 off
        int saturationSource = 0; // 0 vertical tilt, 1 horizontal tilt, 2 pressure, 3 off
        int widthSource = 0;      // 0 pressure, 1 tilt, 2 fixed
        int minWidth = 0;
        int widthDivisor = 0;
        int minOpacity = 0;
        int opacityDivisor = 0;
    };
    // The pen as an event leaves it.
    struct Pen
    {
        QColor &penColor;
        QPen &strokePen;
        QBrush &fillBrush;
    };

    // Sets the pen's colour, stroke pen and fill brush for event.
    static void apply(const Mapping &mapping, const PointerEvent &event, Pen pen);
};

#endif // PENDYNAMICS_H
