#ifndef PRESSURECURVEPLOT_H
#define PRESSURECURVEPLOT_H

#include "pen/pressurecurve.h"

#include <QWidget>

// The pressure curve drawn as a graph, the pen's raw pressure across and the
// pressure it gives up, with a mark where the pen presses now.
class PressureCurvePlot : public QWidget
{
    Q_OBJECT

public:
    explicit PressureCurvePlot(QWidget *parent = nullptr);

    void setCurve(const PressureCurve &curve);
    // The raw pressure to mark on the curve; a negative value marks none.
    void setPressure(double raw);
    double pressure() const { return raw; }

    QSize sizeHint() const override { return QSize(240, 240); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PressureCurve curve;
    double raw = -1.0;
};

#endif // PRESSURECURVEPLOT_H
