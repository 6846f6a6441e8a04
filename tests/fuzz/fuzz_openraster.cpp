// libFuzzer target: any bytes read as an OpenRaster file. A refusal must give
// a reason and no picture; an accepted file must give five layers of the
// declared size in the layer format, within the reader's bounds, which written
// out by Nibora read back the same.
//
// Input starting with "X" is the rest as stack.xml, in an archive with three
// layer files (data/a.png, data/b.png with alpha, data/c.png of 16 bits): the
// archive's checksums would otherwise stop nearly every change to the XML.

#include "io/layeredpicture.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "io/ziparchivewriter.h"

#include "filebytes.h"
#include "fuzzapplication.h"
#include "processthreads.h"

#include <QBuffer>
#include <QImageWriter>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_openraster: %s\n", what);
    std::abort();
}

// Round trips of large pictures cost seconds of PNG encoding and find nothing more.
constexpr qint64 RoundTripPixels = 256 * 256;

QList<QPair<QString, QByteArray>> layerFiles;

// stack.xml in an archive with the layer files.
QByteArray archiveAround(const QByteArray &stackXml)
{
    ZipArchiveWriter zip;
    zip.add(QStringLiteral("mimetype"), "image/openraster", ZipArchiveWriter::Stored);
    zip.add(QStringLiteral("stack.xml"), stackXml, ZipArchiveWriter::Stored);
    for (const auto &file : layerFiles)
        zip.add(file.first, file.second, ZipArchiveWriter::Stored);
    QByteArray bytes;
    if (!zip.finish(&bytes))
        fail("cannot build an archive");
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    startFuzzApplication<QGuiApplication>(*argv);

    QImage white(16, 12, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage translucent(6, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            translucent.setPixel(x, y, qRgba(200, 40 * (x % 2), 90, 60 + 30 * y));
    QImage deep(5, 4, QImage::Format_RGBA64);
    deep.fill(QColor::fromRgba64(9000, 50000, 32768, 40000));
    layerFiles = {{QStringLiteral("data/a.png"), encodeImage(white, "png")},
                  {QStringLiteral("data/b.png"), encodeImage(translucent, "png")},
                  {QStringLiteral("data/c.png"), encodeImage(deep, "png")}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
            = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith('X') ? archiveAround(input.mid(1)) : input;
    OpenRasterReader reader;
    if (!reader.read(bytes)) {
        if (reader.errorString().isEmpty())
            fail("a refusal without a reason");
        if (!reader.picture().layers.isEmpty())
            fail("a refusal with a picture");
        return 0;
    }

    const LayeredPicture &picture = reader.picture();
    if (picture.layers.size() != 5)
        fail("not five layers");
    const QSize imageSize = picture.layers.first().image.size();
    if (imageSize.isEmpty() || imageSize.width() > OpenRasterReader::MaxSide
        || imageSize.height() > OpenRasterReader::MaxSide
        || qint64(imageSize.width()) * imageSize.height() > reader.maxPixels(0))
        fail("a picture beyond the bounds");
    for (const LayeredPicture::Layer &layer : picture.layers) {
        if (layer.image.size() != imageSize || layer.image.format() != LayeredPicture::Format)
            fail("a layer of another size or format");
    }

    if (qint64(imageSize.width()) * imageSize.height() > RoundTripPixels)
        return 0;
    QByteArray written;
    OpenRasterWriter writer;
    const int threads = processThreadCount();
    const bool encoded = writer.encode(picture, &written);
    // The writer encodes on threads of its own and joins them; they must be
    // gone before libFuzzer's leak check stops the process's threads.
    if (!waitForThreadCount(threads))
        fail("the writer's threads did not end");
    if (!encoded)
        fail("an accepted picture does not write");
    OpenRasterReader again;
    if (!again.read(written))
        fail("what Nibora wrote does not read back");
    for (int i = 0; i < 5; ++i) {
        if (again.picture().layers[i].image != picture.layers[i].image
            || again.picture().layers[i].visible != picture.layers[i].visible)
            fail("a layer changed on the way through a file");
    }
    return 0;
}
