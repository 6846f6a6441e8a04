#ifndef PRESSURECURVEDIALOG_H
#define PRESSURECURVEDIALOG_H

#include "pen/pressurecurve.h"

#include <QDialog>

class PenTestArea;
class PressureCurvePlot;
class QLabel;
class QSlider;
class QSpinBox;

// Tablet > Pressure Curve...: a softness knob and the two thresholds, the
// curve they make drawn live, and an area to try the pen on, whose pressure
// shows on the curve.
class PressureCurveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PressureCurveDialog(const PressureCurve &initial, QWidget *parent = nullptr);

    // The curve the controls make now.
    PressureCurve curve() const;
    void setCurve(const PressureCurve &curve);

    QSlider *softnessSlider = nullptr;
    QSpinBox *minimumBox = nullptr; // percent
    QSpinBox *maximumBox = nullptr; // percent
    PressureCurvePlot *plot = nullptr;
    PenTestArea *testArea = nullptr;
    QLabel *reading = nullptr; // the pen's pressure now, raw and curved

private:
    void curveChanged();
    void showPressure(double raw);
};

#endif // PRESSURECURVEDIALOG_H
