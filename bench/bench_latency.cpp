// Pen to screen: from a tablet move's arrival in the window system interface
// to the flushed frame that shows the pixels it painted, on a 3840 x 2160
// canvas, with moves arriving at 240 a second. Floor: a bare widget that
// repaints the same dirty area for each such move, filling it. The paired
// run also paints with a library brush (argument 1), libmypaint's charcoal.

#include "benchmain.h"
#include "brush/brushcollection.h"
#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "tabletdevice.h"
#include "windowinput.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto EventInterval = std::chrono::microseconds(1000000 / 240);
const QSize CanvasSize(3840, 2160);

// A zig-zag over the view, 3 px right and 4 px up or down per move.
QPoint penPoint(int step)
{
    const int x = 40 + (3 * step) % (CanvasSize.width() - 80);
    const int y = 40 + 4 * std::abs(step % 200 - 100);
    return QPoint(x, y + 200 * ((step / 1200) % 8));
}

// Counts the paint events a widget gets and keeps their regions.
class PaintSpy : public QObject
{
public:
    int paints = 0;
    std::vector<QRegion> regions;
    bool record = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (record)
                regions.push_back(static_cast<QPaintEvent *>(event)->region());
        }
        return false;
    }
};

// The floor: takes tablet events and repaints the next of the given regions
// for each, filling it with one colour.
class BareWidget : public QWidget
{
public:
    std::vector<QRegion> regions;
    size_t next = 0;

protected:
    void tabletEvent(QTabletEvent *event) override
    {
        event->accept();
        if (!regions.empty())
            update(regions[next++ % regions.size()]);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (const QRect &rect : event->region())
            painter.fillRect(rect, QColor(30, 60, 200));
    }
};

// A stylus per use: Qt keeps per device which window a press went to.
QPointingDevice *stylus(int which = 0)
{
    static QPointingDevice *devices[2]
            = {makeTabletDevice(qApp, "bench stylus", 4711, QInputDevice::DeviceType::Stylus,
                                QPointingDevice::PointerType::Pen),
               makeTabletDevice(qApp, "bench floor stylus", 4712, QInputDevice::DeviceType::Stylus,
                                QPointingDevice::PointerType::Pen)};
    return devices[which];
}

void showAt(QWidget &widget, PaintSpy &spy)
{
    widget.setAttribute(Qt::WA_OpaquePaintEvent);
    widget.installEventFilter(&spy);
    widget.resize(CanvasSize);
    widget.show();
    while (spy.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (widget.size() != CanvasSize)
        qFatal("the widget could not be made %dx%d", CanvasSize.width(), CanvasSize.height());
}

// Sends moves at 240 a second (the wait between them untimed) and times each
// from its arrival to the end of the event processing that painted and
// flushed its frame.
void penToScreen(benchmark::State &state, QWidget &widget, PaintSpy &spy, int &step,
                 const QPointingDevice *device)
{
    Clock::time_point due = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(due);
        due = qMax(due + EventInterval, Clock::now());
        const int painted = spy.paints;
        const Clock::time_point start = Clock::now();
        windowTablet(&widget, device, penPoint(++step), Qt::LeftButton, 1.0);
        while (spy.paints == painted)
            QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

constexpr int LibraryBrushArgument = 1;

void setPen(TabletCanvas &canvas, bool libraryBrush = false)
{
    canvas.penColor = QColor(30, 60, 200);
    canvas.alphaSource = 0;
    canvas.opacityDivisor = 2;
    canvas.saturationSource = 3;
    canvas.widthSource = 0;
    canvas.minWidth = 13; // width 13 + 255 / 64, about 17, at full pressure
    canvas.widthDivisor = 64;
    canvas.compositionMode = QPainter::CompositionMode_SourceOver;
    if (!libraryBrush)
        return;
    QString error;
    canvas.libraryBrush
            = LibraryBrush::load(BrushCollection::fileIn(BrushCollection::defaultFolder(),
                                                         QStringLiteral("classic/charcoal")),
                                 &error);
    if (!canvas.libraryBrush)
        qFatal("no library brush: %s", qPrintable(error));
}

// The dirty regions of the canvas's frames for the first moves, for the floor.
std::vector<QRegion> canvasRegions(int moves, bool libraryBrush = false)
{
    TabletCanvas canvas;
    PaintSpy spy;
    showAt(canvas, spy);
    setPen(canvas, libraryBrush);
    windowTablet(&canvas, stylus(), penPoint(0), Qt::LeftButton, 1.0);
    QCoreApplication::processEvents();
    spy.record = true;
    for (int step = 1; step <= moves; ++step) {
        const int painted = spy.paints;
        windowTablet(&canvas, stylus(), penPoint(step), Qt::LeftButton, 1.0);
        while (spy.paints == painted)
            QCoreApplication::processEvents();
    }
    windowTablet(&canvas, stylus(), penPoint(moves), Qt::NoButton, 0);
    return spy.regions;
}

void BM_PenToScreen(benchmark::State &state)
{
    TabletCanvas canvas;
    PaintSpy spy;
    showAt(canvas, spy);
    setPen(canvas);
    int step = 0;
    windowTablet(&canvas, stylus(), penPoint(step), Qt::LeftButton, 1.0);
    QCoreApplication::processEvents();
    penToScreen(state, canvas, spy, step, stylus());
    windowTablet(&canvas, stylus(), penPoint(step), Qt::NoButton, 0);
    if (canvas.layers.at(0).pixel(penPoint(step)) == qRgb(255, 255, 255))
        state.SkipWithError("the stroke did not land");
}

void BM_PenToScreenFloor(benchmark::State &state)
{
    const std::vector<QRegion> regions = canvasRegions(1000);
    BareWidget widget;
    widget.regions = regions;
    widget.setTabletTracking(true); // as the canvas has it
    PaintSpy spy;
    showAt(widget, spy);
    int step = 0;
    penToScreen(state, widget, spy, step, stylus(1));
    windowTablet(&widget, stylus(1), penPoint(step), Qt::NoButton, 0);
}

// The same two in turn in one run, so that both meet the same load: the
// zig-zag in strokes of BlockMoves moves on the canvas, each followed by the
// bare widget repainting those moves' regions, each move at 240 a second. Qt sends a pressed
// stylus's events to the widget the press went to, whichever the window, so each block ends with
// the pen lifted (untimed). The time is the canvas's; the counters give the medians of both over
// the run and their ratio.
void BM_PenToScreenPaired(benchmark::State &state)
{
    constexpr int BlockMoves = 120;
    const bool libraryBrush = state.range(0) == LibraryBrushArgument;
    BareWidget widget;
    widget.regions = canvasRegions(480, libraryBrush);
    widget.setTabletTracking(true);
    PaintSpy widgetSpy;
    showAt(widget, widgetSpy);
    TabletCanvas canvas;
    PaintSpy canvasSpy;
    showAt(canvas, canvasSpy);
    setPen(canvas, libraryBrush);
    state.SetLabel(libraryBrush ? "library brush classic/charcoal" : "pencil");
    std::vector<double> canvasTimes, widgetTimes;
    Clock::time_point due = Clock::now();
    const auto timed = [&](QWidget &target, PaintSpy &spy, const QPoint &point,
                           const QPointingDevice *device) {
        std::this_thread::sleep_until(due);
        due = qMax(due + EventInterval, Clock::now());
        const int painted = spy.paints;
        const Clock::time_point start = Clock::now();
        windowTablet(&target, device, point, Qt::LeftButton, 1.0);
        while (spy.paints == painted)
            QCoreApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto lift = [](QWidget &target, const QPoint &point, const QPointingDevice *device) {
        windowTablet(&target, device, point, Qt::NoButton, 0);
        QCoreApplication::processEvents();
    };
    int move = 0;
    for (auto _ : state) {
        if (move % BlockMoves == 0) { // a new stroke where the last ended, untimed
            windowTablet(&canvas, stylus(), penPoint(move), Qt::LeftButton, 1.0);
            QCoreApplication::processEvents();
        }
        const double canvasTime = timed(canvas, canvasSpy, penPoint(move + 1), stylus());
        state.SetIterationTime(canvasTime);
        canvasTimes.push_back(canvasTime);
        if (++move % BlockMoves != 0)
            continue;
        lift(canvas, penPoint(move), stylus());
        widget.next = size_t(move - BlockMoves);
        for (int i = move - BlockMoves + 1; i <= move; ++i)
            widgetTimes.push_back(timed(widget, widgetSpy, penPoint(i), stylus(1)));
        lift(widget, penPoint(move), stylus(1));
    }
    if (move % BlockMoves != 0)
        lift(canvas, penPoint(move), stylus());
    const auto median = [](std::vector<double> times) {
        if (times.empty())
            return 0.0;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    const double canvasMedian = median(canvasTimes), widgetMedian = median(widgetTimes);
    state.counters["canvas_p50_us"] = canvasMedian * 1e6;
    state.counters["floor_p50_us"] = widgetMedian * 1e6;
    state.counters["ratio_p50"] = widgetMedian > 0 ? canvasMedian / widgetMedian : 0;
    // Charcoal leaves gaps and starts late: anywhere on the layer.
    QImage white(canvas.layers.at(0).size(), TabletCanvas::LayerFormat);
    white.fill(Qt::white);
    if (canvas.layers.at(0) == white)
        state.SkipWithError("the stroke did not land");
}

} // namespace

BENCHMARK(BM_PenToScreen)
        ->ComputeStatistics("min", minimumOf)
        ->UseManualTime()
        ->Iterations(480) // two seconds of moves
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PenToScreenFloor)
        ->ComputeStatistics("min", minimumOf)
        ->UseManualTime()
        ->Iterations(480) // two seconds of moves
        ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PenToScreenPaired)
        ->Arg(0)
        ->Arg(LibraryBrushArgument)
        ->ComputeStatistics("min", minimumOf)
        ->UseManualTime()
        ->Iterations(480) // 480 moves on each, four seconds
        ->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
