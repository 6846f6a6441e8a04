// The display: repainting the region one move schedules, repainting the whole
// view (plain, reduced and turned), each against the toolkit's floor for the
// same pixels.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"
#include "pointerinput.h"
#include "widepen.h"

#include <QPainter>

#include <QPaintEvent>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QSize frameSize(int height)
{
    return QSize(height * 16 / 9, height);
}

enum Content { Sheets, Strokes };
const char *const contentNames[] = {"sheets", "strokes"};

// Layer 0 white; layers 1 to 4 either translucent white sheets, so every
// pixel is blended (the worst case), or transparent with a few hundred
// translucent strokes of widths 1 to 20 scattered over them (a drawing).
void paintLayers(QList<QImage> &layers, Content content)
{
    for (int i = 1; i < layers.size(); ++i) {
        QImage &layer = layers[i];
        if (content == Sheets) {
            layer.fill(QColor(255, 255, 255, 40 + 20 * i));
            continue;
        }
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        quint32 seed = 12345u * quint32(i);
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % quint32(range));
        };
        for (int stroke = 0; stroke < 300; ++stroke) {
            painter.setPen(
                    QPen(QColor(next(256), next(256), next(256), 64 + next(192)), 1 + next(20)));
            const QPoint from(next(layer.width()), next(layer.height()));
            painter.drawLine(from, from + QPoint(next(400) - 200, next(400) - 200));
        }
    }
}

// A shown canvas of the given size with five visible layers.
std::unique_ptr<TabletCanvas> makeCanvas(const QSize &size, int zoom, Content content)
{
    auto canvas = std::make_unique<TabletCanvas>();
    canvas->resize(size);
    canvas->show();
    QCoreApplication::processEvents();
    if (canvas->size() != size)
        qFatal("the canvas could not be made %dx%d", size.width(), size.height());
    paintLayers(canvas->layers, content);
    canvas->zoomFactor = zoom;
    return canvas;
}

// The pointer's place after a number of steps along a zig-zag over the view,
// kept 60 pixels from its edges.
QPoint zigZagPoint(int step, const QSize &size)
{
    return QPoint(60 + (step * 7) % (size.width() - 120),
                  60 + (step * 3 + (step % 40) * 5) % (size.height() - 120));
}

void setLabel(benchmark::State &state, const QSize &size)
{
    state.SetLabel(QStringLiteral("%1x%2 zoom %3 %4")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(state.range(1))
                           .arg(QLatin1String(contentNames[state.range(2)]))
                           .toStdString());
}

// Records the region of every paint event the canvas gets.
class PaintRegionRecorder : public QObject
{
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// The regions that single moves of a width-17 pencil stroke along the
// zig-zag schedule, one move per repaint: the segment's rectangle and the
// ring's old and new places.
std::vector<QRegion> moveRegions(TabletCanvas &canvas)
{
    useWidePen(canvas);
    auto send = [&canvas](QEvent::Type type, const QPoint &pos) { sendMouse(&canvas, type, pos); };
    const QImage before = canvas.layers[0];
    send(QEvent::MouseButtonPress, zigZagPoint(0, canvas.size()));
    QCoreApplication::processEvents();
    PaintRegionRecorder recorder;
    canvas.installEventFilter(&recorder);
    for (int step = 1; step <= 256; ++step) {
        send(QEvent::MouseMove, zigZagPoint(step, canvas.size()));
        QCoreApplication::processEvents();
    }
    canvas.removeEventFilter(&recorder);
    send(QEvent::MouseButtonRelease, zigZagPoint(256, canvas.size()));
    canvas.layers[0] = before;
    return recorder.regions;
}

void BM_DirtyRepaint(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    const int zoom = int(state.range(1));
    auto canvas = makeCanvas(size, zoom, Content(state.range(2)));
    const std::vector<QRegion> regions = moveRegions(*canvas);
    if (regions.empty()) {
        state.SkipWithError("no repaint recorded");
        return;
    }
    qint64 pixels = 0;
    size_t next = 0;
    for (auto _ : state) {
        const QRegion &region = regions[next++ % regions.size()];
        canvas->repaint(region);
        for (const QRect &rect : region)
            pixels += qint64(rect.width()) * rect.height();
    }
    setLabel(state, size);
    state.counters["view_px"] = double(pixels) / double(state.iterations());
}

// Floor: the five layers' pixels under the same rectangles drawn unscaled
// into a frame, with one painter per repaint.
void BM_DirtyRepaintFloor(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    auto canvas = makeCanvas(size, int(state.range(1)), Content(state.range(2)));
    const std::vector<QRegion> regions = moveRegions(*canvas);
    const QList<QImage> layers = canvas->layers;
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
    size_t next = 0;
    for (auto _ : state) {
        const QRegion &region = regions[next++ % regions.size()];
        QPainter painter(&frame);
        for (const QRect &rect : region)
            for (const QImage &layer : layers)
                painter.drawImage(rect.topLeft(), layer, rect);
    }
    setLabel(state, size);
}

// The toolkit's own share of a repaint: the same regions repainted on a
// widget of the same size that paints nothing.
void BM_DirtyRepaintEmpty(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    auto canvas = makeCanvas(size, int(state.range(1)), Content(state.range(2)));
    const std::vector<QRegion> regions = moveRegions(*canvas);
    canvas.reset();
    QWidget empty;
    empty.setAttribute(Qt::WA_OpaquePaintEvent);
    empty.resize(size);
    empty.show();
    QCoreApplication::processEvents();
    size_t next = 0;
    for (auto _ : state)
        empty.repaint(regions[next++ % regions.size()]);
    setLabel(state, size);
}

void BM_FullRepaint(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    const int zoom = int(state.range(1));
    auto canvas = makeCanvas(size, zoom, Content(state.range(2)));
    // The first repaint composites the layers just drawn, once for the
    // picture; what is timed is the repaint of a picture already on screen.
    canvas->repaint();
    for (auto _ : state)
        canvas->repaint();
    setLabel(state, size);
    state.SetBytesProcessed(state.iterations() * qint64(size.width()) * size.height() * 4);
}

// Floor: memcpy of one frame, the bytes a full repaint must write at least.
void BM_FullRepaintFloor(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    const QList<QImage> layers = makeCanvas(size, 1, Content(state.range(2)))->layers;
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
    const QImage &top = layers.last();
    for (auto _ : state) {
        std::memcpy(frame.bits(), top.constBits(), size_t(top.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    setLabel(state, size);
    state.SetBytesProcessed(state.iterations() * qint64(size.width()) * size.height() * 4);
}

// A drag in pan mode: each move sets the pan offset and repaints the
// whole view, which is timed with it.
void BM_PanDrag(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    const int zoom = int(state.range(1));
    auto canvas = makeCanvas(size, zoom, Content(state.range(2)));
    canvas->panMode = true;
    // From the picture's middle, so that no step runs into the pan's limits.
    canvas->panOffset
            = QPoint(size.width() - size.width() / zoom, size.height() - size.height() / zoom) / 2;
    int step = 0;
    // Steps of about two layer pixels, so that every one moves the view.
    auto send = [&](QEvent::Type type) {
        sendMouse(canvas.get(), type, zigZagPoint(step++, size) * zoom / 4);
    };
    send(QEvent::MouseButtonPress);
    QCoreApplication::processEvents();
    // The first step composites the layers just drawn (see BM_FullRepaint).
    send(QEvent::MouseMove);
    QCoreApplication::processEvents();
    PaintRegionRecorder recorder;
    canvas->installEventFilter(&recorder);
    for (auto _ : state) {
        send(QEvent::MouseMove);
        QCoreApplication::processEvents(); // the repaint of the whole view
    }
    canvas->removeEventFilter(&recorder);
    send(QEvent::MouseButtonRelease);
    const auto whole
            = std::count_if(recorder.regions.begin(), recorder.regions.end(),
                            [&](const QRegion &region) { return region == canvas->rect(); });
    if (whole < qint64(state.iterations()))
        state.SkipWithError("the drag did not pan at every step");
    state.counters["paints_per_step"]
            = double(recorder.regions.size()) / double(state.iterations());
    setLabel(state, size);
}

// Floor: as for the full repaint, memcpy of one frame.
void BM_PanDragFloor(benchmark::State &state)
{
    BM_FullRepaintFloor(state);
}

// Reduced and turned views, the whole view repainted: at 1/4 and 1/16 a
// picture of twice the view's size across and down (its drawing scaled up
// with it), at 15 degrees one of the view's size. The first repaint makes the
// reduced copies; what is timed is the repaint of a view already on screen,
// against the same floor as the full repaint at zoom 1.
enum TurnedView { Quarter, Sixteenth, Rotated15 };
const char *const turnedNames[] = {"zoom 1/4", "zoom 1/16", "rotated 15"};

void BM_TurnedRepaint(benchmark::State &state)
{
    const QSize size = frameSize(int(state.range(0)));
    const auto view = TurnedView(state.range(1));
    auto canvas = makeCanvas(size, 1, Strokes);
    if (view == Rotated15) {
        canvas->viewRotation = 15;
    } else {
        QList<QImage> layers;
        for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
            layers.append(QImage(size * 2, TabletCanvas::LayerFormat));
            layers.last().fill(Qt::white);
        }
        paintLayers(layers, Strokes);
        if (!canvas->replacePicture(layers, QList<qint32>(TabletCanvas::LayerCount, 255),
                                    QStringLiteral("Open")))
            qFatal("the picture could not be replaced");
        canvas->zoomReduction = view == Quarter ? 4 : 16;
    }
    canvas->repaint();
    for (auto _ : state)
        canvas->repaint();
    state.SetLabel(QStringLiteral("%1x%2 %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(QLatin1String(turnedNames[view]))
                           .toStdString());
    state.SetBytesProcessed(state.iterations() * qint64(size.width()) * size.height() * 4);
}

void turnedArgs(benchmark::internal::Benchmark *b)
{
    for (int height : {1080, 2160})
        for (int view : {Quarter, Sixteenth, Rotated15})
            b->Args({height, view});
}

void fullArgs(benchmark::internal::Benchmark *b)
{
    for (int height : {1080, 2160})
        for (int zoom : {1, 2, 4, 8})
            for (int content : {Sheets, Strokes})
                b->Args({height, zoom, content});
    b->Args({4320, 1, Sheets}); // for the scaling table
}

void dirtyArgs(benchmark::internal::Benchmark *b)
{
    for (int height : {1080, 2160})
        for (int zoom : {1, 8})
            for (int content : {Sheets, Strokes})
                b->Args({height, zoom, content});
    b->Args({4320, 1, Strokes});
}

void panArgs(benchmark::internal::Benchmark *b)
{
    for (int height : {1080, 2160})
        for (int zoom : {1, 8})
            b->Args({height, zoom, Sheets});
    b->Args({4320, 1, Sheets});
}

} // namespace

BENCHMARK(BM_DirtyRepaint)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(dirtyArgs)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirtyRepaintFloor)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(dirtyArgs)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirtyRepaintEmpty)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(dirtyArgs)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(fullArgs)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintFloor)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(fullArgs)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedRepaint)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(turnedArgs)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanDrag)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(panArgs)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanDragFloor)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(panArgs)
        ->Unit(benchmark::kMillisecond);

NIBORA_BENCHMARK_MAIN()
