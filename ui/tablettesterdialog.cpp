/*
 * Shows live what arrives from the pen while it is used over the test area. The constructor builds
 * the rows and connects the area's two signals: tablet events go to showTablet(), which rewrites
 * every row but the last, and mouse events to showMouse(), which counts them for that last row.
 * Both run once per event. What they keep between events is the list of recent timestamps for the
 * rate and the two mouse counters.
 */
#include "ui/tablettesterdialog.h"

#include "pen/pressurecurve.h"
#include "pen/tabletquirks.h"
#include "ui/pentestarea.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QVBoxLayout>

namespace {

// A free function has no translation context of its own, so the texts are looked up in the
// dialog's. A type not listed reads as unknown.
QString deviceTypeName(QInputDevice::DeviceType type)
{
    switch (type) {
    case QInputDevice::DeviceType::Stylus:
        return TabletTesterDialog::tr("stylus");
    case QInputDevice::DeviceType::Airbrush:
        return TabletTesterDialog::tr("airbrush");
    case QInputDevice::DeviceType::Puck:
        return TabletTesterDialog::tr("puck");
    case QInputDevice::DeviceType::Mouse:
        return TabletTesterDialog::tr("mouse");
    case QInputDevice::DeviceType::TouchScreen:
        return TabletTesterDialog::tr("touch screen");
    case QInputDevice::DeviceType::TouchPad:
        return TabletTesterDialog::tr("touchpad");
    default:
        return TabletTesterDialog::tr("unknown");
    }
}

QString pointerTypeName(QPointingDevice::PointerType type)
{
    switch (type) {
    case QPointingDevice::PointerType::Pen:
        return TabletTesterDialog::tr("pen tip");
    case QPointingDevice::PointerType::Eraser:
        return TabletTesterDialog::tr("eraser end");
    case QPointingDevice::PointerType::Cursor:
        return TabletTesterDialog::tr("cursor");
    case QPointingDevice::PointerType::Finger:
        return TabletTesterDialog::tr("finger");
    case QPointingDevice::PointerType::Generic:
        return TabletTesterDialog::tr("generic");
    default:
        return TabletTesterDialog::tr("unknown");
    }
}

// Over the last second of events, so the figure follows the pen as it goes.
constexpr quint64 RateWindowMs = 1000;

} // namespace

TabletTesterDialog::TabletTesterDialog(const PressureCurve *curve, QWidget *parent)
    : QDialog(parent), curve(curve)
{
    setWindowTitle(tr("Test Tablet"));
    testArea = new PenTestArea(tr("Move and press the pen here"), this);
    auto *form = new QFormLayout;
    // Adds one labelled line to the form and returns its value label, which shows a dash until the
    // first event fills it. The order of the calls below is the order of the rows on screen.
    const auto row = [&](const QString &label) {
        auto *value = new QLabel(tr("-"), this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, value);
        return value;
    };
    device = row(tr("Device:"));
    pointer = row(tr("Pointer:"));
    rawPressure = row(tr("Pressure from the pen:"));
    curvedPressure = row(tr("Pressure after the curve:"));
    tilt = row(tr("Tilt:"));
    position = row(tr("Position:"));
    rate = row(tr("Event rate:"));
    mouseFromPen = row(tr("Mouse events from the pen:"));
    // showMouse() can put a whole sentence here, which without wrapping would force the dialog
    // wide.
    mouseFromPen->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so a click on it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The stretch of 1 gives the test area the extra height when the dialog grows.
    layout->addWidget(testArea, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(testArea, &PenTestArea::tabletInput, this, &TabletTesterDialog::showTablet);
    connect(testArea, &PenTestArea::mouseInput, this, &TabletTesterDialog::showMouse);
}

void TabletTesterDialog::showTablet(const QTabletEvent *event)
{
    device->setText(deviceTypeName(event->deviceType()));
    pointer->setText(pointerTypeName(event->pointerType()));
    rawPressure->setText(QString::number(event->pressure(), 'f', 3));
    // The curve is read through the pointer at each event, so a curve changed while the dialog is
    // open shows from the next event on.
    curvedPressure->setText(QString::number(curve->map(event->pressure()), 'f', 3));
    tilt->setText(tr("x %1°, y %2°").arg(event->xTilt(), 0, 'f', 1).arg(event->yTilt(), 0, 'f', 1));
    position->setText(
            tr("%1, %2").arg(event->position().x(), 0, 'f', 2).arg(event->position().y(), 0, 'f', 2));

    // The rate from the events' own timestamps, which the window system sets
    // as the driver reported them.
    const quint64 now = event->timestamp();
    // The times are unsigned and must stay in ascending order: with a now older than the stored
    // ones, the subtractions below would wrap round to huge values.
    if (!recentTimes.isEmpty() && now < recentTimes.last())
        recentTimes.clear(); // a clock that went back
    recentTimes.append(now);
    // Needs no check for an empty list, because now was just appended and its own difference is 0.
    // A time exactly RateWindowMs old is still kept.
    while (now - recentTimes.first() > RateWindowMs)
        recentTimes.removeFirst();
    const quint64 span = now - recentTimes.first();
    // A rate needs two events at different times; several within the same millisecond give a span
    // of 0, which must not be divided by.
    if (recentTimes.size() < 2 || span == 0)
        rate->setText(tr("-"));
    else
        rate->setText(tr("%1 Hz").arg(qRound((recentTimes.size() - 1) * 1000.0 / span)));
}

void TabletTesterDialog::showMouse(const QMouseEvent *event)
{
    // Both counts run for as long as the dialog lives. After the first mouse event made from the
    // pen, the row stays with that count and no longer shows the others.
    if (TabletQuirks::isMouseFromTablet(*event))
        ++mouseEventsFromPen;
    else
        ++mouseEventsOther;
    if (mouseEventsFromPen == 0) {
        mouseFromPen->setText(tr("none (%n other mouse event(s))", "", mouseEventsOther));
        return;
    }
    mouseFromPen->setText(tr("%n, made from the pen beside its tablet events; Nibora draws only "
                             "from the tablet events",
                             "", mouseEventsFromPen));
}
