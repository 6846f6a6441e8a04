// Loading and saving a 3840 x 2160 layer as PNG, the save against ImageMagick's
// convert writing the same pixels to PNG in the same run.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QSize LayerSize(3840, 2160);

// A transparent layer with a few hundred translucent antialiased strokes:
// what a drawn layer looks like, neither trivially compressible nor noise.
QImage drawnLayer()
{
    QImage layer(LayerSize, TabletCanvas::LayerFormat);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    quint32 seed = 4711;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(range));
    };
    for (int stroke = 0; stroke < 400; ++stroke) {
        painter.setPen(QPen(QColor(next(256), next(256), next(256), 64 + next(192)), 1 + next(20)));
        const QPoint from(next(LayerSize.width()), next(LayerSize.height()));
        painter.drawLine(from, from + QPoint(next(600) - 300, next(600) - 300));
    }
    return layer;
}

struct Fixture
{
    QTemporaryDir dir;
    TabletCanvas canvas;
    QString png;
    QString raw;

    Fixture()
    {
        canvas.layers[0] = drawnLayer();
        png = dir.filePath(QStringLiteral("layer.png"));
        raw = dir.filePath(QStringLiteral("layer.rgba"));
        canvas.saveImage(png);
        // The same pixels, straight (not premultiplied) RGBA, for convert.
        QFile file(raw);
        const QImage rgba = canvas.layers[0].convertToFormat(QImage::Format_RGBA8888);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes())
                    != rgba.sizeInBytes())
            qFatal("cannot write %s", qPrintable(raw));
    }
    QString rawSpec() const { return QStringLiteral("rgba:") + raw; }
    QString sizeSpec() const
    {
        return QStringLiteral("%1x%2").arg(LayerSize.width()).arg(LayerSize.height());
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// ImageMagick's own convert, as Debian installs it, whatever else is on PATH.
bool runConvert(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/convert"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
}

void BM_SavePng(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("saved.png"));
    for (auto _ : state) {
        if (!f.canvas.saveImage(out))
            state.SkipWithError("saveImage failed");
    }
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / (1024 * 1024);
}

// Reference: convert reading the raw pixels and writing them as PNG (the
// process start and the raw read are part of it; see the next one).
void BM_SavePngConvert(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString out = f.dir.filePath(QStringLiteral("convert.png"));
    for (auto _ : state) {
        if (!runConvert({QStringLiteral("-size"), f.sizeSpec(), QStringLiteral("-depth"),
                         QStringLiteral("8"), f.rawSpec(), out}))
            state.SkipWithError("convert failed");
    }
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / (1024 * 1024);
}

// convert's own share: start, read the raw pixels, write nothing.
void BM_ConvertOverhead(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!runConvert({QStringLiteral("-size"), f.sizeSpec(), QStringLiteral("-depth"),
                         QStringLiteral("8"), f.rawSpec(), QStringLiteral("null:")}))
            state.SkipWithError("convert failed");
    }
}

void BM_LoadPng(benchmark::State &state)
{
    Fixture &f = fixture();
    TabletCanvas canvas;
    for (auto _ : state) {
        if (!canvas.loadImage(f.png))
            state.SkipWithError("loadImage failed");
    }
}

// Floor: the toolkit's PNG decoder alone, into whatever format it chooses.
void BM_LoadPngFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QImage image(f.png);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Reference: convert reading the PNG (and dropping the pixels).
void BM_LoadPngConvert(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!runConvert({f.png, QStringLiteral("null:")}))
            state.SkipWithError("convert failed");
    }
}

} // namespace

BENCHMARK(BM_SavePng)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
BENCHMARK(BM_SavePngConvert)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
BENCHMARK(BM_ConvertOverhead)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
BENCHMARK(BM_LoadPng)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
BENCHMARK(BM_LoadPngFloor)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
BENCHMARK(BM_LoadPngConvert)
        ->ComputeStatistics("min", minimumOf)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();

NIBORA_BENCHMARK_MAIN()
