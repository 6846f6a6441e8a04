// One pen move with a library brush, through the canvas's whole path: a real
// QMouseEvent with its timestamp sent to a shown 1920x1080 canvas, the
// brush's dabs painted by libmypaint through the canvas's surface over the
// current layer's tiles (opaque stripes of three colours), the before-tiles kept for the undo step,
// the repaint scheduled (the repaint runs between frames of 4 moves, untimed). Brushes:
// classic/charcoal, deevad/watercolor_glazing, classic/smudge (the argument). Floor, in the same
// process: libmypaint painting the same events with the same brush onto its own
// MyPaintFixedTiledSurface of the layer's size, with the same stripes, one atomic batch per move.

#include "benchmain.h"
#include "brush/brushcollection.h"
#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "mypaintreference.h"
#include "raster/pagepopulator.h"
#include "zigzag.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <chrono>

namespace {

constexpr int MovesPerFrame = 4;
constexpr int MoveMilliseconds = 4; // a 240 Hz pen
const QSize Size(1920, 1088);       // whole tiles, for the fixed surface
const char *const BrushNames[]
        = {"classic/charcoal", "deevad/watercolor_glazing", "classic/smudge"};

using Clock = std::chrono::steady_clock;

// Something for smudging brushes to pick up and move.
QImage stripes()
{
    QImage image(Size, TabletCanvas::LayerFormat);
    QPainter painter(&image);
    const QColor colours[3] = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(240, 240, 220)};
    for (int x = 0; x < Size.width(); x += 18)
        painter.fillRect(QRect(x, 0, 18, Size.height()), colours[(x / 18) % 3]);
    return image;
}

void setMoveTime(benchmark::State &state, Clock::time_point start)
{
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count()
                           / MovesPerFrame);
}

QString brushFile(const benchmark::State &state)
{
    return BrushCollection::fileIn(BrushCollection::defaultFolder(),
                                   QLatin1String(BrushNames[state.range(0)]));
}

void sendMove(QWidget *canvas, QEvent::Type type, const QPoint &pos, qint64 time)
{
    QMouseEvent event(type, pos, pos, canvas->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    event.setTimestamp(quint64(time));
    QCoreApplication::sendEvent(canvas, &event);
}

void BM_LibraryBrushMove(benchmark::State &state)
{
    TabletCanvas canvas;
    canvas.resize(Size);
    canvas.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PagePopulator::waitForIdle();
    QPainter(&canvas.layers[0]).drawImage(0, 0, stripes());
    canvas.penColor = QColor(30, 60, 200);
    canvas.minWidth = 0;
    canvas.widthDivisor = 100;
    canvas.minOpacity = 0;
    canvas.opacityDivisor = 1;
    QString error;
    canvas.libraryBrush = LibraryBrush::load(brushFile(state), &error);
    if (!canvas.libraryBrush) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    int step = 0;
    const QImage before = canvas.layers.at(0);
    sendMove(&canvas, QEvent::MouseButtonPress, zigZagStep(step, Size), 0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            ++step;
            sendMove(&canvas, QEvent::MouseMove, zigZagStep(step, Size), step * MoveMilliseconds);
        }
        setMoveTime(state, start);
        QCoreApplication::processEvents(); // the repaint
    }
    sendMove(&canvas, QEvent::MouseButtonRelease, zigZagStep(step, Size), step * MoveMilliseconds);
    if (canvas.layers.at(0) == before)
        state.SkipWithError("the stroke did not land");
    state.SetLabel(BrushNames[state.range(0)]);
}

void BM_LibraryBrushMoveFloor(benchmark::State &state)
{
    QFile file(brushFile(state));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no brush file");
        return;
    }
    const QByteArray json = file.readAll();
    MyPaintFixedTiledSurface *fixed = mypaint_fixed_tiled_surface_new(Size.width(), Size.height());
    MyPaintSurface *surface = mypaint_fixed_tiled_surface_interface(fixed);
    const QImage background = stripes();
    for (int ty = 0; ty < Size.height() / 64; ++ty)
        for (int tx = 0; tx < Size.width() / 64; ++tx)
            MyPaintReference::withTile(surface, tx, ty, false, [&](quint16 *tile) {
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const QRgb pixel = background.pixel(tx * 64 + x, ty * 64 + y);
                        quint16 *out = tile + (y * 64 + x) * 4;
                        out[0] = MyPaintReference::to15(qRed(pixel));
                        out[1] = MyPaintReference::to15(qGreen(pixel));
                        out[2] = MyPaintReference::to15(qBlue(pixel));
                        out[3] = MyPaintReference::to15(qAlpha(pixel));
                    }
            });
    MyPaintBrush *brush = mypaint_brush_new_with_buckets(LibraryBrush::SmudgeBuckets);
    mypaint_brush_from_defaults(brush);
    mypaint_brush_from_string(brush, json.constData());
    MyPaintReference::setColor(brush, QColor(30, 60, 200));
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    int step = 0;
    const auto strokeTo = [&](double seconds) {
        const QPoint at = zigZagStep(step, Size);
        mypaint_surface_begin_atomic(surface);
        mypaint_brush_stroke_to(brush, surface, float(at.x()), float(at.y()), 0.5f, 0, 0, seconds);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    };
    strokeTo(0);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int move = 0; move < MovesPerFrame; ++move) {
            ++step;
            strokeTo(MoveMilliseconds / 1000.0);
        }
        setMoveTime(state, start);
    }
    mypaint_brush_unref(brush);
    mypaint_surface_unref(surface);
    state.SetLabel(BrushNames[state.range(0)]);
}

} // namespace

BENCHMARK(BM_LibraryBrushMove)
        ->DenseRange(0, 2)
        ->ComputeStatistics("min", minimumOf)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryBrushMoveFloor)
        ->DenseRange(0, 2)
        ->ComputeStatistics("min", minimumOf)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
