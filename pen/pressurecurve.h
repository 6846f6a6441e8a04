#ifndef PRESSURECURVE_H
#define PRESSURECURVE_H

class QSettings;

// How hard the pen must be pressed: maps the pressure a tablet reports
// (0..1) to the pressure the pen settings work from (0..1). Below the minimum
// threshold the pen gives nothing, from the maximum on everything; between
// the two the softness bends the line: above 0 a light touch gives more,
// below 0 it gives less. The default is the identity.
class PressureCurve
{
public:
    static constexpr int MinSoftness = -100;
    static constexpr int MaxSoftness = 100;

    PressureCurve() = default;
    // Softness -100..100; thresholds 0..1, the minimum below the maximum.
    // Values out of range are brought into it.
    PressureCurve(int softness, double minimum, double maximum);

    int softness() const { return soft; }
    double minimum() const { return low; }
    double maximum() const { return high; }
    bool isIdentity() const { return soft == 0 && low == 0.0 && high == 1.0; }

    // The curved pressure for a raw one; 0..1 for any input, NaN giving 0.
    double map(double raw) const;

    // Reads the curve last saved, or the identity where none was.
    static PressureCurve load(const QSettings &settings);
    void save(QSettings &settings) const;
    // The same with the program's own settings, ~/.config/Nibora/nibora.conf
    // (a test location under QStandardPaths' test mode).
    static PressureCurve loadSaved();
    void saveAsDefault() const;

    bool operator==(const PressureCurve &other) const
    {
        return soft == other.soft && low == other.low && high == other.high;
    }
    bool operator!=(const PressureCurve &other) const { return !(*this == other); }

private:
    int soft = 0;
    double low = 0.0;
    double high = 1.0;
};

#endif // PRESSURECURVE_H
