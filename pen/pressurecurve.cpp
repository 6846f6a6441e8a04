#include "pen/pressurecurve.h"

#include <QSettings>
#include <QtGlobal>

#include <cmath>

namespace {

const char softnessKey[] = "pressureCurve/softness";
const char minimumKey[] = "pressureCurve/minimum";
const char maximumKey[] = "pressureCurve/maximum";

// The least gap between the thresholds, so that the line between them has a
// finite slope.
constexpr double MinimumGap = 0.01;

double unit(double value)
{
    return value > 0.0 ? qMin(value, 1.0) : 0.0; // NaN gives 0
}

} // namespace

PressureCurve::PressureCurve(int softness, double minimum, double maximum)
    : soft(qBound(MinSoftness, softness, MaxSoftness)),
      low(qMin(unit(minimum), 1.0 - MinimumGap)),
      high(qMax(unit(maximum), low + MinimumGap))
{ }

// Between the thresholds the pressure runs through a power: softness s gives
// the exponent 4^(-s/100), so 100 makes it 1/4 (soft), -100 makes it 4 (hard)
// and 0 leaves the line straight.
double PressureCurve::map(double raw) const
{
    const double pressure = unit(raw);
    if (isIdentity())
        return pressure;
    if (pressure <= low)
        return 0.0;
    if (pressure >= high)
        return 1.0;
    const double t = (pressure - low) / (high - low);
    return std::pow(t, std::pow(4.0, -soft / 100.0));
}

PressureCurve PressureCurve::load(const QSettings &settings)
{
    return PressureCurve(settings.value(softnessKey, 0).toInt(),
                         settings.value(minimumKey, 0.0).toDouble(),
                         settings.value(maximumKey, 1.0).toDouble());
}

void PressureCurve::save(QSettings &settings) const
{
    settings.setValue(softnessKey, soft);
    settings.setValue(minimumKey, low);
    settings.setValue(maximumKey, high);
}

PressureCurve PressureCurve::loadSaved()
{
    return load(QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora")));
}

void PressureCurve::saveAsDefault() const
{
    QSettings settings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
    save(settings);
}
