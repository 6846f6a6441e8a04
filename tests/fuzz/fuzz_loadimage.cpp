// libFuzzer target: any bytes, as a file, loaded into the current layer, then
// shown and saved. A failed load must leave every layer byte-identical; a
// successful one must give a layer in the layer format, within the picture's
// memory budget, that takes a stroke and saves.

#include "canvas/tabletcanvas.h"
#include "canvasinvariants.h"
#include "document/picturedocument.h"
#include "filebytes.h"
#include "fuzzapplication.h"
#include "raster/memorybudget.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QApplication *application = nullptr;
QTemporaryDir *workDir = nullptr;
TabletCanvas *canvas = nullptr;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_loadimage: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    application = startFuzzApplication<QApplication>(*argv);
    workDir = new QTemporaryDir;
    if (!workDir->isValid())
        fail("no temporary directory");
    canvas = new TabletCanvas;
    canvas->resize(96, 64);
    // Within libFuzzer's memory limit, sanitizer overhead included.
    canvas->memoryBudget().setLimit(qint64(384) * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh stack, drawing in the current layer (not the bottom one), so that
    // any change to it shows.
    canvas->initPixmap();
    canvas->document()->setCurrentLayer(3);
    canvas->currentLayer->fill(QColor(10, 200, 30, 120));

    const QString input = workDir->filePath(QStringLiteral("input"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            fail("cannot write the input file");
    }

    QList<QByteArray> before;
    for (const QImage &layer : canvas->layers)
        before.append(layerBytes(layer));

    const bool loaded = canvas->loadImage(input);

    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        if ((!loaded || i != 3) && layerBytes(canvas->layers.at(i)) != before.at(i))
            fail(loaded ? "a load changed another layer" : "a failed load changed a layer");
    }
    if (canvas->layers.size() != TabletCanvas::LayerCount
        || canvas->currentLayer != &canvas->layers[3])
        fail("the layer stack changed");

    // Shown at two zoom levels, one of them panned into the picture.
    canvas->zoomFactor = 1;
    canvas->panOffset = QPoint(0, 0);
    if (canvas->grab().isNull())
        fail("cannot draw the canvas");
    canvas->zoomFactor = 8;
    canvas->panOffset = QPoint(canvas->currentLayer->width() / 2, 3);
    canvas->grab();

    if (!loaded)
        return 0;

    QImage &layer = *canvas->currentLayer;
    if (layer.isNull() || layer.format() != TabletCanvas::LayerFormat)
        fail("the loaded layer is not in the layer format");
    const MemoryBudget &budget = canvas->memoryBudget();
    if (budget.bytesInUse() > budget.limit())
        fail("the loaded layer takes the picture beyond its memory budget");

    // It takes a stroke...
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::blue, 3));
        painter.drawLine(QPoint(0, 0), QPoint(layer.width() - 1, layer.height() - 1));
        painter.fillRect(0, 0, 1, 1, Qt::red);
    }
    if (layer.pixel(0, 0) != qRgb(255, 0, 0))
        fail("a stroke left no trace on the loaded layer");

    // ...and saves, as a picture of its size.
    const QString output = workDir->filePath(QStringLiteral("output.png"));
    if (!canvas->saveImage(output))
        fail("the loaded layer does not save");
    if (QImageReader(output).size() != layer.size())
        fail("the saved picture has another size");
    return 0;
}
