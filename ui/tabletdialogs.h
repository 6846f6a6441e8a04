#ifndef TABLETDIALOGS_H
#define TABLETDIALOGS_H

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TabletCanvas;
class TabletTesterDialog;

// The Tablet menu's dialogs and their actions: the pressure curve, applied to
// the canvas and remembered in the settings, and the tablet tester.
class TabletDialogs : public QObject
{
    Q_OBJECT

public:
    TabletDialogs(TabletCanvas *canvas, QWidget *window);

    QAction *pressureCurveAction = nullptr; // "&Pressure Curve..."
    QAction *testTabletAction = nullptr;    // "&Test Tablet..."
    QAction *smoothingAction = nullptr;     // "S&moothing..."

    // The settings key of the smoothing strength, 0 (off) to 100.
    static constexpr const char *SmoothingKey = "pen/smoothing";
    // The strength last chosen, 0 where none was.
    static int savedSmoothing();

    // Open by the last "Test Tablet...", null before it.
    TabletTesterDialog *tester() const;

private:
    void editPressureCurve();
    void showTester();
    void editSmoothing();

    TabletCanvas *canvas;
    QWidget *window;
    QPointer<TabletTesterDialog> testerDialog;
};

#endif // TABLETDIALOGS_H
