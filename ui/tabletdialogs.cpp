/*
 * Creates the Tablet menu's actions and runs the dialog behind each. Pressure curve and smoothing
 * open modally and, once accepted, change the canvas first and then the settings; the tester stays
 * open beside the window. The saved smoothing is not applied here: savedSmoothing() only hands it
 * to the caller.
 */
#include "ui/tabletdialogs.h"

#include "canvas/tabletcanvas.h"
#include "ui/pressurecurvedialog.h"
#include "ui/tablettesterdialog.h"

#include <QAction>
#include <QInputDialog>
#include <QSettings>
#include <QWidget>

TabletDialogs::TabletDialogs(TabletCanvas *canvas, QWidget *window)
    : QObject(window), canvas(canvas), window(window)
{
    pressureCurveAction = new QAction(tr("&Pressure Curve..."), this);
    pressureCurveAction->setStatusTip(tr("How hard the pen must be pressed"));
    connect(pressureCurveAction, &QAction::triggered, this, &TabletDialogs::editPressureCurve);

    testTabletAction = new QAction(tr("&Test Tablet..."), this);
    testTabletAction->setStatusTip(tr("Shows what the pen sends: pressure, tilt, rate"));
    connect(testTabletAction, &QAction::triggered, this, &TabletDialogs::showTester);

    smoothingAction = new QAction(tr("S&moothing..."), this);
    smoothingAction->setStatusTip(tr("Strokes follow the average of the pen's recent path"));
    connect(smoothingAction, &QAction::triggered, this, &TabletDialogs::editSmoothing);
}

static QSettings programSettings()
{
    return QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
}

int TabletDialogs::savedSmoothing()
{
    // The settings can hold any text: 0 stands in for what is not a number, and a value out of
    // range is brought to the nearest end.
    return qBound(0, programSettings().value(QLatin1String(SmoothingKey), 0).toInt(),
                  PathSmoother::MaxStrength);
}

void TabletDialogs::editSmoothing()
{
    bool accepted = false;
    const int strength = QInputDialog::getInt(
            window, tr("Smoothing"), tr("Smoothing strength (0 off, 100 strongest):"),
            canvas->smoother.strength(), 0, PathSmoother::MaxStrength, 1, &accepted);
    if (!accepted)
        return;
    canvas->smoother.setStrength(strength);
    // Saves what the smoother reports back, so the settings hold the strength in force.
    programSettings().setValue(QLatin1String(SmoothingKey), canvas->smoother.strength());
}

void TabletDialogs::editPressureCurve()
{
    PressureCurveDialog dialog(canvas->pressureCurve, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Assigned in place: an open tester holds a pointer to this same curve object.
    canvas->pressureCurve = dialog.curve();
    canvas->pressureCurve.saveAsDefault();
}

// One tester, kept open beside the window while the pen is tried.
void TabletDialogs::showTester()
{
    // Closing deletes the tester and the QPointer turns null by itself, so the next call makes a
    // new one; an open one is just brought to the front.
    if (!testerDialog) {
        testerDialog = new TabletTesterDialog(&canvas->pressureCurve, window);
        testerDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    testerDialog->show();
    testerDialog->raise();
    testerDialog->activateWindow();
}

TabletTesterDialog *TabletDialogs::tester() const
{
    return testerDialog;
}
