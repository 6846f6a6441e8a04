#include "pen/pendynamics.h"

#include "canvas/tabletcanvas.h"
#include "pen/tiltcurves.h"

static int clampToByte(int value)
{
    return qBound(0, value, 255);
}

void PenDynamics::apply(TabletCanvas &canvas, const PointerEvent &event)
{
    const int p = event.pressure;
    // The colour as HSV, for a saturation source only: the conversion is
    // the dearest part of this, and most pens have none.
    int h = 0, s = 0, v = 0, a = 0;
    if (canvas.saturationSource >= 0 && canvas.saturationSource <= 2)
        canvas.penColor.getHsv(&h, &s, &v, &a);

    // A divisor of 0 leaves the pressure term out instead of dividing by it.
    switch (canvas.alphaSource) {
    case 0:
        canvas.penColor.setAlpha(clampToByte(canvas.opacityDivisor != 0
                                                     ? p / canvas.opacityDivisor + canvas.minOpacity
                                                     : canvas.minOpacity));
        break;
    case 1:
        canvas.penColor.setAlpha(TiltCurves::alpha(event.xTilt, event.yTilt));
        break;
    default:
        canvas.penColor.setAlpha(255);
        break;
    }

    // An active saturation source restores the alpha the colour had before.
    // A colour without hue (h == -1) stays without hue.
    switch (canvas.saturationSource) {
    case 0:
        canvas.penColor.setHsv(h, TiltCurves::saturation(event.yTilt), v, a);
        break;
    case 1:
        canvas.penColor.setHsv(h, TiltCurves::saturation(event.xTilt), v, a);
        break;
    case 2:
        canvas.penColor.setHsv(h, clampToByte(p), v, a);
        break;
    default:
        break;
    }

    float width = 1.0f;
    switch (canvas.widthSource) {
    case 0:
        width = float(canvas.minWidth);
        if (canvas.widthDivisor != 0)
            width += float(p) / float(canvas.widthDivisor);
        break;
    case 1:
        width = TiltCurves::width(event.xTilt, event.yTilt);
        break;
    default:
        break;
    }
    canvas.strokePen.setWidthF(width);

    canvas.fillBrush.setColor(canvas.penColor);
    // QPen::setColor makes a new brush each time; a solid one of this very
    // colour draws the same.
    if (canvas.strokePen.brush().style() != Qt::SolidPattern
        || canvas.strokePen.color() != canvas.penColor)
        canvas.strokePen.setColor(canvas.penColor);
}
