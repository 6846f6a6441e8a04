// Loading and saving a 3840 x 2160 layer as PNG, the save against ImageMagick's
// convert writing the same pixels to PNG in the same run.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"
#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "io/pngencoder.h"

#include <png.h>
#include <zlib.h>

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

// Save of a whole 4K picture as OpenRaster: the white bottom layer and one
// more painted, three transparent, with the merged image and thumbnail.
// Reference: BM_SavePngConvert, ImageMagick encoding one such layer.
void BM_SaveOra(benchmark::State &state)
{
    Fixture &f = fixture();
    const QSize size(int(state.range(0)) * 16 / 9, int(state.range(0)));
    const QImage drawn = size == LayerSize
            ? f.canvas.layers[0]
            : f.canvas.layers[0].scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QList<QImage> layers;
    QImage bottom(size, TabletCanvas::LayerFormat);
    bottom.fill(Qt::white);
    {
        QPainter painter(&bottom);
        painter.drawImage(0, 0, drawn);
    }
    layers.append(bottom);
    for (int i = 1; i < TabletCanvas::LayerCount; ++i) {
        QImage layer(size, TabletCanvas::LayerFormat);
        layer.fill(Qt::transparent);
        layers.append(i == 2 ? drawn.mirrored(true, false) : layer);
    }
    const LayeredPicture picture(layers, QList<qint32>(TabletCanvas::LayerCount, 255));
    const QString out = f.dir.filePath(QStringLiteral("saved.ora"));
    QString error;
    for (auto _ : state) {
        if (!PictureFile::write(picture, out, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["file_MiB"] = double(QFileInfo(out).size()) / (1024 * 1024);
    state.SetLabel(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
}

// How the PNG encoder's filter and zlib level trade time for size on the
// drawn layer, and on a transparent one; the file size is the counter.
void BM_EncodePng(benchmark::State &state)
{
    const QImage layer = state.range(3) ? fixture().canvas.layers[0]
                                        : QImage(LayerSize, TabletCanvas::LayerFormat);
    if (!state.range(3))
        const_cast<QImage &>(layer).fill(Qt::transparent);
    const PngEncoder::Settings settings{int(state.range(0)), int(state.range(1)),
                                        int(state.range(2))};
    QByteArray png;
    for (auto _ : state) {
        if (!PngEncoder::encode(layer, &png, settings))
            state.SkipWithError("encoding failed");
    }
    state.counters["file_MiB"] = double(png.size()) / (1024 * 1024);
}

void encodeArgs(benchmark::internal::Benchmark *b)
{
    for (int drawn : {1, 0}) {
        b->Args({PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, drawn}); // libpng's defaults
        for (int filter : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP})
            for (int level : {1, 3, 6})
                b->Args({filter, level, Z_DEFAULT_STRATEGY, drawn});
        b->Args({PNG_FILTER_SUB, 1, Z_RLE, drawn});
        b->Args({PNG_FILTER_NONE, 1, Z_RLE, drawn});
    }
}

} // namespace

BENCHMARK(BM_EncodePng)
        ->ComputeStatistics("min", minimumOf)
        ->Apply(encodeArgs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
BENCHMARK(BM_SaveOra)
        ->ComputeStatistics("min", minimumOf)
        ->Arg(1080)
        ->Arg(2160)
        ->Arg(4320)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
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
