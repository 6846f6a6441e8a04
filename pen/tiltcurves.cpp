#include "pen/tiltcurves.h"

#include <QtGlobal>

#include <cmath>

namespace {

constexpr double MaxTilt = 60.0;
constexpr double DegreesPerRadian = 57.29577951308232;

// Outside -60..60 (and NaN, which a driver may send) held to the range.
double held(double tilt)
{
    if (!(tilt == tilt))
        return 0.0;
    return qBound(-MaxTilt, tilt, MaxTilt);
}

} // namespace

// The two tilts are the pen's angles seen from the side and from the front;
// the lean is the angle between the pen and the upright.
double TiltCurves::lean(double xTilt, double yTilt)
{
    const double x = std::tan(held(xTilt) / DegreesPerRadian);
    const double y = std::tan(held(yTilt) / DegreesPerRadian);
    return std::atan(std::sqrt(x * x + y * y)) * DegreesPerRadian;
}

int TiltCurves::alpha(double xTilt, double yTilt)
{
    const double leaning = qMin(lean(xTilt, yTilt), MaxTilt);
    return qRound(255.0 - (255.0 - 64.0) * leaning / MaxTilt);
}

int TiltCurves::saturation(double tilt)
{
    return int(std::floor((held(tilt) + MaxTilt) * 255.0 / (2.0 * MaxTilt)));
}

float TiltCurves::width(double xTilt, double yTilt)
{
    return float(1.0 + qMin(lean(xTilt, yTilt), MaxTilt) / 3.0);
}
