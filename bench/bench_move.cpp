// One pen move with the pen down, through the canvas's whole path: a real
// QMouseEvent sent to the canvas, the pen computed, the segment (or, for the
// airbrush, the three dabs) painted into the current layer, the repaint
// scheduled. The counter "faults" is the page faults a move took, on average. Floors, in the same
// process: the same segments or dabs painted with a bare QPainter into an image of the layer's
// size, on the GUI thread and on a thread of Qt's global thread pool, where the raster engine does
// not split large blends over the pool.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"
#include "pointerinput.h"
#include "raster/pagepopulator.h"
#include "zigzag.h"

#include <QPainter>
#include <QThreadPool>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// Moves between two repaints, as a 240 Hz stylus on a 60 Hz display gives.
// Each benchmark iteration is one frame's moves, timed by hand (the repaint
// after them is not part of a move), and reports the time per move.
constexpr int MovesPerFrame = 4;

using Clock = std::chrono::steady_clock;

void setMoveTime(benchmark::State &state, Clock::time_point start)
{
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count()
                           / MovesPerFrame);
}

// Argument 1 is the airbrush: dabs in the current colour whatever the tool.
constexpr int Airbrush = 1;
const char *const toolNames[] = {"pencil", "airbrush", "eraser", "brush"};

struct Params
{
    QSize size;
    qreal width;
    int tool; // 0 pencil (source-over), 1 airbrush, 2 eraser (clear), 3 brush (source)
    int zoom;

    explicit Params(const benchmark::State &state)
        : size(int(state.range(0)) * 16 / 9, int(state.range(0))),
          width(qreal(state.range(1)) / 100),
          tool(int(state.range(2))),
          zoom(int(state.range(3)))
    { }
    std::string label() const
    {
        if (tool == Airbrush) // 21 x 21 dabs, whatever the pen's width
            return QStringLiteral("%1x%2 airbrush zoom %3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(zoom)
                    .toStdString();
        return QStringLiteral("%1x%2 width %3 %4 zoom %5")
                .arg(size.width())
                .arg(size.height())
                .arg(width)
                .arg(QLatin1String(toolNames[tool]))
                .arg(zoom)
                .toStdString();
    }
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Pencil colour at the pressure a mouse gives (255): alpha 255 / 2 = 127.
const QColor PenColour(30, 60, 200);

void setPen(TabletCanvas &canvas, const Params &p)
{
    canvas.penColor = PenColour;
    canvas.alphaSource = 0;
    canvas.opacityDivisor = 2;
    canvas.minOpacity = 0;
    canvas.saturationSource = 3;
    canvas.widthSource = 0;
    // width = minWidth + 255 / widthDivisor
    canvas.minWidth = p.width > 10 ? int(p.width) - 3 : 0;
    canvas.widthDivisor = p.width > 10 ? 85 : 100;
    canvas.compositionMode = p.tool == Airbrush ? int(TabletCanvas::PencilTool) : p.tool;
    canvas.deviceKind = p.tool == Airbrush ? int(TabletCanvas::AirbrushDevice)
                                           : int(TabletCanvas::StylusDevice);
    canvas.zoomFactor = p.zoom;
}

enum class FirstStroke { AfterReady, AtOnce };

void timeMoves(benchmark::State &state, FirstStroke when)
{
    const Params p(state);
    TabletCanvas canvas;
    canvas.resize(p.size);
    canvas.show();
    QCoreApplication::processEvents();
    // After its first frame the canvas has its current layer's pages made
    // ready on a thread of its own, which takes a few milliseconds: a
    // painter's first stroke comes long after the window shows, so the
    // strokes are timed once that is done (BM_MoveAtOnce does not wait).
    if (when == FirstStroke::AfterReady) {
        QCoreApplication::processEvents();
        PagePopulator::waitForIdle();
    }
    setPen(canvas, p);
    int step = 0;
    long faults = 0;
    sendMouse(&canvas, QEvent::MouseButtonPress, zigZagStep(step, p.size));
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move)
            sendMouse(&canvas, QEvent::MouseMove, zigZagStep(++step, p.size));
        setMoveTime(state, start);
        faults += minorFaults() - faultsBefore;
        QCoreApplication::processEvents(); // the repaint
    }
    state.counters["faults"] = step > 0 ? double(faults) / step : 0.0;
    sendMouse(&canvas, QEvent::MouseButtonRelease, zigZagStep(step, p.size));
    if (std::abs(canvas.strokePen.widthF() - p.width) > 1e-6
        || canvas.strokePen.color().alpha() != 127
        || (p.tool == Airbrush && canvas.fillBrush.style() != TabletCanvas::brushPattern(255)))
        state.SkipWithError("the pen is not the one asked for");
    state.SetLabel(p.label());
}

void BM_Move(benchmark::State &state)
{
    timeMoves(state, FirstStroke::AfterReady);
}

// The first stroke right after the first frame, while the layer is being made
// ready: for the 4K cases at zoom 1, where it shows most.
void BM_MoveAtOnce(benchmark::State &state)
{
    timeMoves(state, FirstStroke::AtOnce);
}

// The segments the canvas paints, in layer coordinates, with a bare painter:
// from the view points divided by the zoom, finer than a layer pixel as the
// canvas takes them (rounded to whole pixels, most zoomed segments would be
// level, upright or empty, which Qt fills as rectangles or skips).
void paintRawSegments(benchmark::State &state, const Params &p)
{
    QImage layer(p.size, TabletCanvas::LayerFormat);
    layer.fill(Qt::white);
    QColor colour = PenColour;
    colour.setAlpha(127);
    QPen pen(colour);
    pen.setWidthF(p.width);
    int step = 0;
    QPointF from = QPointF(zigZagStep(step, p.size)) / p.zoom;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            const QPointF to = QPointF(zigZagStep(++step, p.size)) / p.zoom;
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(QPainter::CompositionMode(p.tool));
            painter.setPen(pen);
            painter.drawLine(from, to);
            from = to;
        }
        setMoveTime(state, start);
    }
    state.SetLabel(p.label());
}

// The dabs the canvas paints for an airbrush: at each move a 21 x 21 ellipse
// at each of the three latest points, in the colour and the fill pattern of
// the mouse's pressure, source-over without antialiasing.
void paintRawDabs(benchmark::State &state, const Params &p)
{
    QImage layer(p.size, TabletCanvas::LayerFormat);
    layer.fill(Qt::white);
    QColor colour = PenColour;
    colour.setAlpha(127);
    const QBrush brush(colour, TabletCanvas::brushPattern(255));
    // The canvas's dab centres: the layer pixels under the view points.
    const auto toLayer
            = [&](const QPoint &view) { return QPoint(view.x() / p.zoom, view.y() / p.zoom); };
    int step = 0;
    QPoint recent[3];
    for (QPoint &point : recent)
        point = toLayer(zigZagStep(step, p.size));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            recent[2] = recent[1];
            recent[1] = recent[0];
            recent[0] = toLayer(zigZagStep(++step, p.size));
            QPainter painter(&layer);
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            for (const QPoint &centre : recent)
                painter.drawEllipse(QRect(centre - QPoint(10, 10), QSize(21, 21)));
        }
        setMoveTime(state, start);
    }
    state.SetLabel(p.label());
}

void paintRaw(benchmark::State &state, const Params &p)
{
    if (p.tool == Airbrush)
        paintRawDabs(state, p);
    else
        paintRawSegments(state, p);
}

void BM_MoveFloor(benchmark::State &state)
{
    paintRaw(state, Params(state));
}

void BM_MoveFloorNoSplit(benchmark::State &state)
{
    const Params p(state);
    QThreadPool::globalInstance()->start([&] { paintRaw(state, p); });
    QThreadPool::globalInstance()->waitForDone();
}

void moveArgs(benchmark::internal::Benchmark *b)
{
    for (int height : {1080, 2160})
        for (int zoom : {1, 8}) {
            for (int width : {255, 1700, 4000, 10000})
                for (int tool : {0, 2, 3})
                    b->Args({height, width, tool, zoom});
            b->Args({height, 1700, Airbrush, zoom}); // dabs have no width
        }
    b->Args({4320, 1700, 0, 1}); // for the scaling table
}

void atOnceArgs(benchmark::internal::Benchmark *b)
{
    for (int width : {255, 1700})
        for (int tool : {0, 2, 3})
            b->Args({2160, width, tool, 1});
}

} // namespace

BENCHMARK(BM_Move)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(moveArgs)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveAtOnce)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(atOnceArgs)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFloor)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(moveArgs)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveFloorNoSplit)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(moveArgs)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
