// Blending a layer of one megapixel onto another with each mode, row by row
// as the display does, against the toolkit's one-pass source-over of the
// same pixels. Floor arguments: the opacity in percent, the source layer.

#include "benchmain.h"
#include "raster/blendmode.h"
#include "raster/rasterconstants.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRandomGenerator>
#include <QThreadPool>

namespace {

constexpr int Side = 1024;

// Premultiplied pixels with alpha over the whole range, a quarter of them
// opaque and an eighth transparent, as a painted layer has.
QImage layerOfNoise(quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(Side, Side, Raster::LayerFormat);
    for (int y = 0; y < Side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Side; ++x) {
            const quint32 bits = random.generate();
            const int pick = int(bits & 7);
            const int alpha = pick == 0 ? 0 : pick < 3 ? 255 : int(bits >> 24);
            line[x] = qPremultiply(qRgba(int(bits >> 3) & 255, int(bits >> 11) & 255,
                                         int(bits >> 16) & 255, alpha));
        }
    }
    return image;
}

// Transparent with a few hundred strokes, opaque and translucent, widths 1
// to 40: most of it uncovered, some of it covered wholly, as a drawing is.
QImage layerOfStrokes(quint32 seed)
{
    QImage image(Side, Side, Raster::LayerFormat);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(seed);
    for (int stroke = 0; stroke < 300; ++stroke) {
        const int alpha = random.bounded(2) ? 255 : 64 + random.bounded(192);
        painter.setPen(
                QPen(QColor(random.bounded(256), random.bounded(256), random.bounded(256), alpha),
                     1 + random.bounded(40), Qt::SolidLine, Qt::RoundCap));
        const QPoint from(random.bounded(Side), random.bounded(Side));
        painter.drawLine(from, from + QPoint(random.bounded(400) - 200, random.bounded(400) - 200));
    }
    return image;
}

struct Layers
{
    QImage sources[2] = {layerOfNoise(1), layerOfStrokes(3)};
    QImage backdrop = layerOfNoise(2);
};

const char *const ContentNames[] = {"noise", "strokes"};

const Layers &layers()
{
    static const Layers shared;
    return shared;
}

// Arguments: the mode (its place in allBlendModes), the opacity in percent,
// the source layer (0 noise, 1 strokes).
void BM_BlendRow(benchmark::State &state)
{
    const BlendMode mode = allBlendModes()[size_t(state.range(0))];
    const qreal opacity = qreal(state.range(1)) / 100;
    const QImage &source = layers().sources[state.range(2)];
    QImage target = layers().backdrop.copy();
    for (auto _ : state) {
        // The backdrop copied back first, as a fresh frame would be, outside
        // the time.
        state.PauseTiming();
        target = layers().backdrop.copy();
        state.ResumeTiming();
        for (int y = 0; y < Side; ++y)
            blendRow(mode, reinterpret_cast<quint32 *>(target.scanLine(y)),
                     reinterpret_cast<const quint32 *>(source.constScanLine(y)), Side, opacity);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(blendModeName(mode).toStdString() + " " + ContentNames[state.range(2)]);
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

// QPainter's source-over of the layer at the opacity into target.
void paintOver(QImage *target, qreal opacity, int content)
{
    QPainter painter(target);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, layers().sources[content]);
}

// The floors: QPainter's source-over of the same layer at the same opacity,
// on the GUI thread (where the raster engine splits it over the thread pool)
// and on a thread of the pool (where it runs on that thread alone, as
// blendRow does).
void BM_BlendFloor(benchmark::State &state)
{
    const qreal opacity = qreal(state.range(0)) / 100;
    QImage target;
    for (auto _ : state) {
        state.PauseTiming();
        target = layers().backdrop.copy();
        state.ResumeTiming();
        paintOver(&target, opacity, int(state.range(1)));
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

void BM_BlendFloorOneThread(benchmark::State &state)
{
    QThreadPool::globalInstance()->start([&state] { BM_BlendFloor(state); });
    QThreadPool::globalInstance()->waitForDone();
}

void everyMode(benchmark::internal::Benchmark *benchmark)
{
    for (int content : {0, 1})
        for (int mode = 0; mode < BlendModeCount; ++mode)
            for (int opacity : {100, 50})
                benchmark->Args({mode, opacity, content});
}

} // namespace

BENCHMARK(BM_BlendRow)->Apply(everyMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFloor)->ArgsProduct({{100, 50}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFloorOneThread)->ArgsProduct({{100, 50}, {0, 1}})->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
