#include "pen/pendynamics.h"

#include "pen/pointerevent.h"
#include "pen/tiltcurves.h"

static int clampToByte(int value)
{
    return qBound(0, value, 255);
}

void PenDynamics::apply(const Mapping &mapping, const PointerEvent &event, Pen pen)
{
    QColor &penColor = pen.penColor;
    const int p = event.pressure;
    // The colour as HSV, for a saturation source only: the conversion is
    // the dearest part of this, and most pens have none.
    int h = 0, s = 0, v = 0, a = 0;
    if (mapping.saturationSource >= 0 && mapping.saturationSource <= 2)
        penColor.getHsv(&h, &s, &v, &a);

    // A divisor of 0 leaves the pressure term out instead of dividing by it.
    switch (mapping.alphaSource) {
    case 0:
        penColor.setAlpha(clampToByte(mapping.opacityDivisor != 0
                                              ? p / mapping.opacityDivisor + mapping.minOpacity
                                              : mapping.minOpacity));
        break;
    case 1:
        penColor.setAlpha(TiltCurves::alpha(event.xTilt, event.yTilt));
        break;
    default:
        penColor.setAlpha(255);
        break;
    }

    // An active saturation source restores the alpha the colour had before.
    // A colour without hue (h == -1) stays without hue.
    switch (mapping.saturationSource) {
    case 0:
        penColor.setHsv(h, TiltCurves::saturation(event.yTilt), v, a);
        break;
    case 1:
        penColor.setHsv(h, TiltCurves::saturation(event.xTilt), v, a);
        break;
    case 2:
        penColor.setHsv(h, clampToByte(p), v, a);
        break;
    default:
        break;
    }

    float width = 1.0f;
    switch (mapping.widthSource) {
    case 0:
        width = float(mapping.minWidth);
        if (mapping.widthDivisor != 0)
            width += float(p) / float(mapping.widthDivisor);
        break;
    case 1:
        width = TiltCurves::width(event.xTilt, event.yTilt);
        break;
    default:
        break;
    }
    pen.strokePen.setWidthF(width);

    pen.fillBrush.setColor(penColor);
    // QPen::setColor makes a new brush each time; a solid one of this very
    // colour draws the same.
    if (pen.strokePen.brush().style() != Qt::SolidPattern || pen.strokePen.color() != penColor)
        pen.strokePen.setColor(penColor);
}
