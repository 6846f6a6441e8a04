#ifndef TABLETQUIRKS_H
#define TABLETQUIRKS_H

class QMouseEvent;
class QTabletEvent;

// Linux tablet drivers differ in what they send beside the tablet events
// themselves. Each difference the pen path depends on is settled here, once.
namespace TabletQuirks {

// Some platforms, and Qt itself for a tablet event nobody accepted, send
// mouse events made from the pen as well: drawn too, they would draw the
// stroke a second time. A touch screen's mouse events made from touches are all the
// input it gives, so those are not from the tablet.
bool isMouseFromTablet(const QMouseEvent &event);

// The canvas's device kind after a tablet event: which end of a stylus is in
// use is told by every event, while proximity events, which say it too, do
// not come from every driver, nor always before the first move. So between
// the stylus's two ends (2 the tip, 5 the eraser) each event has the last
// word; any other kind stays as proximity reported it.
int deviceKindAfter(int deviceKind, const QTabletEvent &event);

} // namespace TabletQuirks

#endif // TABLETQUIRKS_H
