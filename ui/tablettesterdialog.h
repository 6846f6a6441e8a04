#ifndef TABLETTESTERDIALOG_H
#define TABLETTESTERDIALOG_H

#include <QDialog>
#include <QList>

class PenTestArea;
class PressureCurve;
class QLabel;
class QMouseEvent;
class QTabletEvent;

// Tablet > Test Tablet...: what the pen sends, live, as it moves over the test
// area: the device and pointer type, the raw pressure and the pressure the
// curve makes of it, the tilt, the position, the rate of events, and whether
// mouse events made from the pen arrive beside the tablet events.
class TabletTesterDialog : public QDialog
{
    Q_OBJECT

public:
    // The curve is the one strokes use; it must outlive the dialog.
    explicit TabletTesterDialog(const PressureCurve *curve, QWidget *parent = nullptr);

    PenTestArea *testArea = nullptr;
    QLabel *device = nullptr;
    QLabel *pointer = nullptr;
    QLabel *rawPressure = nullptr;
    QLabel *curvedPressure = nullptr;
    QLabel *tilt = nullptr;
    QLabel *position = nullptr;
    QLabel *rate = nullptr;
    QLabel *mouseFromPen = nullptr;

private:
    void showTablet(const QTabletEvent *event);
    void showMouse(const QMouseEvent *event);

    const PressureCurve *curve;
    QList<quint64> recentTimes; // the last second's tablet event timestamps, in ms
    int mouseEventsFromPen = 0;
    int mouseEventsOther = 0;
};

#endif // TABLETTESTERDIALOG_H
