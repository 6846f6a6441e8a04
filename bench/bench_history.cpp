// What the undo history costs. BM_RecordMove: recording one pen move on its
// own, the before-tiles of the segment's rectangle copied as it first
// reaches them, on the zig-zag of bench_move (compare with BM_Move there,
// which includes it), from a white layer (its tiles are of one colour) and,
// BM_RecordMovePainted, from one painted all over (every tile copied whole).
// BM_PaintMoveRecorded and BM_PaintMoveUnrecorded: the same segments laid by
// the stroke renderer with the history's copies and without a history; their
// difference is what recording adds to a move, whose pieces then blend the
// pixels the copies brought into the cache. BM_Undo and BM_Redo: one undo or redo of a long
// scribble across a 3840x2160 layer, against a memcpy of its tiles' bytes.
// BM_StrokeStep: the bytes one ordinary stroke step holds (a 400-pixel
// scribble at width 8 on 3840x2160) and how many such steps the default
// memory cap keeps.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "noiselayer.h"
#include "pointerinput.h"
#include "raster/pagepopulator.h"
#include "stroke/strokerenderer.h"
#include "widepen.h"
#include "zigzag.h"

#include <QPen>
#include <QUndoStack>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int MovesPerFrame = 4; // as in bench_move
constexpr int MovesPerStroke = 2000;

std::string sizeLabel(const QSize &size, qreal width)
{
    return QStringLiteral("%1x%2 width %3")
            .arg(size.width())
            .arg(size.height())
            .arg(width)
            .toStdString();
}

void recordMoves(benchmark::State &state, bool painted)
{
    const QSize size(int(state.range(0)) * 16 / 9, int(state.range(0)));
    QPen pen;
    pen.setWidthF(qreal(state.range(1)) / 100);
    QImage blank(size, TabletCanvas::LayerFormat);
    blank.fill(Qt::white);
    QList<QImage> layers(TabletCanvas::LayerCount, blank);
    if (painted)
        layers[0] = noiseLayer(size, 3);
    QList<qint32> opacity(TabletCanvas::LayerCount, 255);
    CanvasHistory history(layers, opacity, nullptr);
    history.beginStroke(0, QStringLiteral("Stroke"));
    int step = 0;
    QPoint from = zigZagStep(step, size);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            const QPoint to = zigZagStep(++step, size);
            history.captureBefore(StrokeRenderer::segmentBounds(from, to, pen.widthF()));
            from = to;
        }
        state.SetIterationTime(secondsSince(start) / MovesPerFrame);
        if (step % MovesPerStroke == 0) { // a new stroke, untimed
            history.endStroke();
            history.beginStroke(0, QStringLiteral("Stroke"));
        }
    }
    history.endStroke();
    state.SetLabel(sizeLabel(size, pen.widthF()) + (painted ? " painted" : ""));
}

void BM_RecordMove(benchmark::State &state)
{
    recordMoves(state, false);
}

void BM_RecordMovePainted(benchmark::State &state)
{
    recordMoves(state, true);
}

// The pencil's segments at zoom 1, in the colour of bench_move, into a white
// layer, a new stroke every MovesPerStroke moves (untimed).
void paintMoves(benchmark::State &state, bool recorded)
{
    const QSize size(int(state.range(0)) * 16 / 9, int(state.range(0)));
    const qreal width = qreal(state.range(1)) / 100;
    QImage white(size, TabletCanvas::LayerFormat);
    white.fill(Qt::white);
    QList<QImage> layers(TabletCanvas::LayerCount, white);
    layers[0].detach(); // the one painted
    QList<qint32> opacity(TabletCanvas::LayerCount, 255);
    CanvasHistory history(layers, opacity, nullptr);
    StrokeRenderer renderer;
    if (recorded) {
        renderer.aboutToChange = [&](const QRect &rect) { history.captureBefore(rect); };
        renderer.setBefore(&history.strokeBefore());
        history.beginStroke(0, QStringLiteral("Stroke"));
    }
    const QColor colour(30, 60, 200, 127);
    int step = 0;
    QPointF from = zigZagStep(step, size);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            const QPointF to = zigZagStep(++step, size);
            renderer.paintSegment(layers[0], from, to, width, colour, TabletCanvas::PencilTool);
            from = to;
        }
        state.SetIterationTime(secondsSince(start) / MovesPerFrame);
        if (step % MovesPerStroke == 0) { // a new stroke, untimed
            renderer.clear();
            if (recorded) {
                history.endStroke();
                history.beginStroke(0, QStringLiteral("Stroke"));
            }
        }
    }
    history.endStroke();
    state.SetLabel(sizeLabel(size, width));
}

void BM_PaintMoveRecorded(benchmark::State &state)
{
    paintMoves(state, true);
}

void BM_PaintMoveUnrecorded(benchmark::State &state)
{
    paintMoves(state, false);
}

// A canvas of 3840x2160 with one long scribble on layer 1: 4000 moves of the
// zig-zag, width 17, over the whole layer.
struct ScribbledCanvas
{
    TabletCanvas canvas;
    qint64 tileBytes = 0; // of the tiles undo or redo writes back

    ScribbledCanvas()
    {
        const QSize size(3840, 2160);
        canvas.resize(size);
        canvas.show();
        QCoreApplication::processEvents();
        useWidePen(canvas);
        canvas.minOpacity = 0;
        canvas.document()->setCurrentLayer(1);
        sendMouse(&canvas, QEvent::MouseButtonPress, zigZagStep(0, size));
        for (int step = 1; step <= 4000; ++step)
            sendMouse(&canvas, QEvent::MouseMove, zigZagStep(step * 7, size));
        // Every tile the stroke reached, whole: what undo and redo write. The
        // history's bytes are fewer, as tiles of one colour share one copy.
        tileBytes = qint64(canvas.history()->strokeBefore().count()) * 64 * 64 * 4;
        sendMouse(&canvas, QEvent::MouseButtonRelease, zigZagStep(4000 * 7, size));
        QCoreApplication::processEvents();
    }
};

void label(benchmark::State &state, const ScribbledCanvas &scribble)
{
    state.counters["tiles"] = double(scribble.tileBytes / (64 * 64 * 4));
    state.counters["tiles_MiB"] = double(scribble.tileBytes) / (1024 * 1024);
    state.SetLabel("3840x2160 scribble");
}

void BM_Undo(benchmark::State &state)
{
    ScribbledCanvas scribble;
    QUndoStack *stack = scribble.canvas.undoStack();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        stack->undo();
        state.SetIterationTime(secondsSince(start));
        stack->redo();
    }
    if (stack->index() != 1)
        state.SkipWithError("the scribble is not one step");
    label(state, scribble);
}

void BM_Redo(benchmark::State &state)
{
    ScribbledCanvas scribble;
    QUndoStack *stack = scribble.canvas.undoStack();
    for (auto _ : state) {
        stack->undo();
        const Clock::time_point start = Clock::now();
        stack->redo();
        state.SetIterationTime(secondsSince(start));
    }
    label(state, scribble);
}

// One memcpy of as many bytes as the tiles the scribble reached.
void memcpyTiles(benchmark::State &state)
{
    ScribbledCanvas scribble;
    std::vector<char> from(size_t(scribble.tileBytes), 1), to(size_t(scribble.tileBytes), 0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        state.SetIterationTime(secondsSince(start));
    }
    label(state, scribble);
}

void BM_UndoFloor(benchmark::State &state)
{
    memcpyTiles(state);
}

void BM_RedoFloor(benchmark::State &state)
{
    memcpyTiles(state);
}

// Strokes of 100 moves of 4 pixels (400 pixels) at width 8, scattered over a
// 3840x2160 layer; the time is that of the whole stroke, press to release.
void BM_StrokeStep(benchmark::State &state)
{
    TabletCanvas canvas;
    canvas.resize(3840, 2160);
    canvas.show();
    QCoreApplication::processEvents();
    // As in bench_move: the strokes come once the canvas has made its layer's
    // pages ready after its first frame, as a painter's first stroke does.
    QCoreApplication::processEvents();
    PagePopulator::waitForIdle();
    canvas.alphaSource = 0;
    canvas.opacityDivisor = 2;
    canvas.widthSource = 0;
    canvas.minWidth = 5;
    canvas.widthDivisor = 85; // 5 + 255 / 85 = 8
    int strokes = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QPoint start(100 + 977 * strokes % 3600, 100 + 613 * strokes % 1900);
        const qint64 held = canvas.history()->byteCount();
        const Clock::time_point begin = Clock::now();
        sendMouse(&canvas, QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 100; ++i) // 4 px a move, turning every 25 moves
            sendMouse(&canvas, QEvent::MouseMove,
                      start + QPoint(i % 50 < 25 ? i % 25 : 25 - i % 25, i / 25 * 25) * 4);
        sendMouse(&canvas, QEvent::MouseButtonRelease, start + QPoint(0, 400));
        state.SetIterationTime(secondsSince(begin));
        bytes += canvas.history()->byteCount() - held;
        ++strokes;
        if (canvas.undoStack()->count() > 500) { // untimed: a fresh history
            canvas.undoStack()->clear();
            QCoreApplication::processEvents();
        }
    }
    const double perStep = double(bytes) / strokes;
    state.counters["step_KiB"] = perStep / 1024;
    state.counters["tiles_per_step"] = perStep / (2 * 64 * 64 * 4);
    state.counters["steps_in_cap"] = double(CanvasHistory::DefaultMemoryCap) / perStep;
    state.SetLabel("3840x2160 400 px width 8");
}

} // namespace

BENCHMARK(BM_RecordMove)
        ->ArgsProduct({{1080, 2160}, {255, 1700}})
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordMovePainted)
        ->ArgsProduct({{1080, 2160}, {255, 1700}})
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintMoveRecorded)
        ->ComputeStatistics("min", minimumOf)
        ->ArgsProduct({{1080, 2160}, {255, 1700}})
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintMoveUnrecorded)
        ->ComputeStatistics("min", minimumOf)
        ->ArgsProduct({{1080, 2160}, {255, 1700}})
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Redo)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedoFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
