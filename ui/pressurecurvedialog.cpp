/*
 * Lets the user edit a pressure curve with a slider and two percentage boxes, and try it with the
 * pen. The widgets themselves hold the curve being edited: curve() builds it from their values and
 * setCurve() spreads one over them. A change to a control runs curveChanged(), which redraws the
 * plot and restates the last pressure under the new curve. Pen input from the test area goes to
 * showPressure().
 */
#include "ui/pressurecurvedialog.h"

#include "ui/pentestarea.h"
#include "ui/pressurecurveplot.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabletEvent>
#include <QVBoxLayout>

PressureCurveDialog::PressureCurveDialog(const PressureCurve &initial, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Pressure Curve"));

    softnessSlider = new QSlider(Qt::Horizontal, this);
    softnessSlider->setRange(PressureCurve::MinSoftness, PressureCurve::MaxSoftness);
    softnessSlider->setMinimumWidth(120);
    softnessSlider->setToolTip(tr("Right: a light touch gives more. Left: pressing harder is "
                                  "needed. Middle: as the pen reports it."));
    minimumBox = new QSpinBox(this);
    // The two ranges are offset by one, so value + 1 and value - 1 in the handlers below stay
    // within the other box's range.
    minimumBox->setRange(0, 99);
    minimumBox->setSuffix(tr(" %"));
    minimumBox->setToolTip(tr("Pressure below this gives nothing"));
    maximumBox = new QSpinBox(this);
    maximumBox->setRange(1, 100);
    maximumBox->setSuffix(tr(" %"));
    maximumBox->setToolTip(tr("Pressure from this on gives everything"));

    auto *softness = new QHBoxLayout;
    softness->addWidget(new QLabel(tr("Hard"), this));
    softness->addWidget(softnessSlider, 1);
    softness->addWidget(new QLabel(tr("Soft"), this));
    auto *form = new QFormLayout;
    form->addRow(tr("&Softness:"), softness);
    form->addRow(tr("M&inimum threshold:"), minimumBox);
    form->addRow(tr("M&aximum threshold:"), maximumBox);
    // The form sets no buddy for a row whose field is a layout, so without this the label's
    // shortcut would not reach the slider.
    qobject_cast<QLabel *>(form->labelForField(softness))->setBuddy(softnessSlider);

    plot = new PressureCurvePlot(this);
    testArea = new PenTestArea(tr("Press the pen here to see its pressure on the curve"), this);
    reading = new QLabel(this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                 | QDialogButtonBox::RestoreDefaults,
                                         this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This changes the controls but leaves the dialog open; the defaults still have to be accepted
    // with OK.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            [this] { setCurve(PressureCurve()); });

    auto *top = new QHBoxLayout;
    top->addWidget(plot, 1);
    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(testArea, 1);
    side->addWidget(reading);
    top->addLayout(side, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    // The plot and the reading must exist by now, since setCurve() updates both. A pressure of -1
    // then stands for no pen input so far and shows as a dash.
    setCurve(initial);
    showPressure(-1);

    connect(softnessSlider, &QSlider::valueChanged, this, &PressureCurveDialog::curveChanged);
    // The thresholds keep the minimum below the maximum.
    connect(minimumBox, &QSpinBox::valueChanged, this, [this](int value) {
        maximumBox->setMinimum(value + 1);
        curveChanged();
    });
    connect(maximumBox, &QSpinBox::valueChanged, this, [this](int value) {
        minimumBox->setMaximum(value - 1);
        curveChanged();
    });
    connect(testArea, &PenTestArea::tabletInput, this, [this](const QTabletEvent *event) {
        // A hovering or lifted pen counts as pressure 0, so the reading falls back to zero when
        // the stroke ends.
        const bool touching = event->buttons().testFlag(Qt::LeftButton)
                && event->type() != QEvent::TabletRelease;
        showPressure(touching ? event->pressure() : 0.0);
    });
}

PressureCurve PressureCurveDialog::curve() const
{
    return PressureCurve(softnessSlider->value(), minimumBox->value() / 100.0,
                         maximumBox->value() / 100.0);
}

// With 20 and 40 set, the minimum box may be limited to 39 and would cut a new minimum of 60 down
// to that. Rounding matters too: 0.29 * 100 falls just short of 29 in floating point, and
// truncation would give 28.
void PressureCurveDialog::setCurve(const PressureCurve &curve)
{
    // Both limits opened first, so that neither value is held back by the other.
    minimumBox->setMaximum(99);
    maximumBox->setMinimum(1);
    softnessSlider->setValue(curve.softness());
    minimumBox->setValue(qRound(curve.minimum() * 100));
    maximumBox->setValue(qRound(curve.maximum() * 100));
    // Needed even with the handlers connected, because values that stay the same emit no signal.
    curveChanged();
}

void PressureCurveDialog::curveChanged()
{
    plot->setCurve(curve());
    showPressure(plot->pressure());
}

void PressureCurveDialog::showPressure(double raw)
{
    plot->setPressure(raw);
    if (raw < 0) {
        reading->setText(tr("Pen pressure: -"));
        return;
    }
    reading->setText(tr("Pen pressure: %1 % gives %2 %")
                             .arg(qRound(qBound(0.0, raw, 1.0) * 100))
                             .arg(qRound(curve().map(raw) * 100)));
}
