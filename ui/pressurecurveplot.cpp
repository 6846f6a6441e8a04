/*
 * Draws a pressure curve as a graph and marks the pen's present pressure on it; the setters only
 * store a value and ask for a repaint, and paintEvent() draws everything anew from the stored
 * values.
 */
#include "ui/pressurecurveplot.h"

#include <QPainter>
#include <QPainterPath>

PressureCurvePlot::PressureCurvePlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
}

void PressureCurvePlot::setCurve(const PressureCurve &newCurve)
{
    curve = newCurve;
    update();
}

void PressureCurvePlot::setPressure(double newRaw)
{
    raw = newRaw;
    update();
}

void PressureCurvePlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    // Takes 0..1 on both axes and turns y over, since widget y grows downwards: in a 200 by 200
    // widget, at(0, 0) is (8, 192) and at(1, 1) is (192, 8).
    const auto at = [&](double x, double y) {
        return QPointF(area.left() + x * area.width(), area.bottom() - y * area.height());
    };

    painter.fillRect(rect(), palette().base());
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(area);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    painter.drawLine(at(0, 0), at(1, 1)); // the straight line, for comparison

    QPainterPath path(at(0, curve.map(0)));
    // About one segment per pixel of width; the minimum of 2 keeps the division by steps valid in
    // a very narrow widget.
    const int steps = qMax(2, int(area.width()));
    for (int i = 1; i <= steps; ++i) {
        const double x = double(i) / steps;
        path.lineTo(at(x, curve.map(x)));
    }
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawPath(path);

    if (raw >= 0) {
        const QPointF mark = at(qMin(raw, 1.0), curve.map(raw));
        painter.setPen(QPen(palette().color(QPalette::Text), 1));
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(mark, 5, 5);
    }
}
