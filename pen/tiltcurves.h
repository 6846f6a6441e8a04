#ifndef TILTCURVES_H
#define TILTCURVES_H

// What the pen's tilt gives where a menu lets tilt drive the alpha, the
// saturation or the width. Tilts are QTabletEvent's xTilt and yTilt, in
// degrees from upright (positive to the right and toward the user, tablets
// report -60..60); an upright pen and a device without tilt give 0.
namespace TiltCurves {

// How far the pen leans from upright, in degrees, 0..90.
double lean(double xTilt, double yTilt);

// Opaque upright, fading linearly to 64 as the pen leans to 60 degrees;
// leaning further keeps 64.
int alpha(double xTilt, double yTilt);

// One axis's tilt from -60 to +60 degrees spread over 0..255; 127 upright.
int saturation(double tilt);

// A pencil on its side: 1 pixel upright, one pixel more per 3 degrees of
// lean, up to 21 pixels at 60 degrees.
float width(double xTilt, double yTilt);

} // namespace TiltCurves

#endif // TILTCURVES_H
