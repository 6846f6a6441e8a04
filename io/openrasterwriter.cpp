#include "io/openrasterwriter.h"

#include "io/filesavetarget.h"
#include "io/ziparchivewriter.h"

#include "io/pngencoder.h"
#include "io/savecontrol.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

namespace {

bool isTransparent(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    const int words = image.width() * image.depth() / 32;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        quint32 any = 0;
        for (int x = 0; x < words; ++x)
            any |= line[x];
        if (any != 0)
            return false;
    }
    return true;
}

// A layer's PNG, each row counted on control. One that holds nothing is
// written as a single transparent pixel at the picture's corner, which
// readers extend to the picture's size as they do any smaller layer: nothing
// to convert or compress.
QByteArray layerPng(const QImage &image, SaveControl *control, bool *ok)
{
    QByteArray png;
    if (isTransparent(image)) {
        QImage pixel(1, 1, LayeredPicture::Format);
        pixel.fill(Qt::transparent);
        *ok = PngEncoder::encode(pixel, &png) && (!control || control->encoded(image.height()));
    } else {
        *ok = PngEncoder::encode(image, &png, PngEncoder::defaults(), control);
    }
    return png;
}

// The picture reduced to fit side x side, each pixel the average of the
// pixels it covers (premultiplied, so that transparent ones add no colour).
// Done here rather than by QImage::scaled, whose smooth scaling waits on
// Qt's thread pool: where no thread can be started, it would wait forever.
QImage thumbnailOf(const QImage &picture, int side)
{
    const QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied
            ? picture
            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize size = source.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
    if (source.isNull() || size.width() >= source.width() || size.height() >= source.height())
        return source;
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    if (thumbnail.isNull())
        return thumbnail;
    const qint64 sw = source.width(), sh = source.height(), dw = size.width(), dh = size.height();
    std::vector<int> column(
            static_cast<size_t>(sw)); // the thumbnail's column of each source column
    for (qint64 x = 0; x < sw; ++x)
        column[size_t(x)] = int(x * dw / sw);
    std::vector<quint64> sums(static_cast<size_t>(dw) * 4);
    std::vector<quint64> counts(static_cast<size_t>(dw));
    qint64 y = 0;
    for (qint64 dy = 0; dy < dh; ++dy) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (; y < sh && y * dh / sh == dy; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(int(y)));
            for (qint64 x = 0; x < sw; ++x) {
                const size_t to = size_t(column[size_t(x)]);
                const QRgb pixel = line[x];
                sums[4 * to] += uint(qAlpha(pixel));
                sums[4 * to + 1] += uint(qRed(pixel));
                sums[4 * to + 2] += uint(qGreen(pixel));
                sums[4 * to + 3] += uint(qBlue(pixel));
                ++counts[to];
            }
        }
        auto *out = reinterpret_cast<QRgb *>(thumbnail.scanLine(int(dy)));
        for (qint64 dx = 0; dx < dw; ++dx) {
            const quint64 n = qMax<quint64>(counts[size_t(dx)], 1);
            const auto average = [&](int channel) {
                return int((sums[size_t(4 * dx + channel)] + n / 2) / n);
            };
            out[dx] = qRgba(average(1), average(2), average(3), average(0));
        }
    }
    return thumbnail;
}

// The work on a thread of its own, or where no thread can be started (a
// process at its limit of threads or of memory), on the calling thread when
// its result is asked for: slower, but the save goes on.
template<typename Work>
auto startJob(Work work) -> std::future<decltype(work())>
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error &) {
        return std::async(std::launch::deferred, std::move(work));
    }
}

struct Encoded
{
    QByteArray png;
    bool ok = false;
};

} // namespace

bool OpenRasterWriter::encode(const LayeredPicture &picture, QByteArray *archive,
                              SaveControl *control)
{
    const QSize size = picture.size();
    if (size.isEmpty()) {
        error = tr("The picture is empty.");
        return false;
    }

    ZipArchiveWriter zip;
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("image/openraster"),
            ZipArchiveWriter::Stored);

    QByteArray stack;
    QXmlStreamWriter xml(&stack);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
    xml.writeAttribute(QStringLiteral("w"), QString::number(size.width()));
    xml.writeAttribute(QStringLiteral("h"), QString::number(size.height()));
    xml.writeStartElement(QStringLiteral("stack"));
    // Every PNG is encoded on a thread of its own, the merged image and its
    // thumbnail too, while the stack is written here. The progress counts
    // the rows of the layers and of the merged image.
    if (control)
        control->planEncoding(qint64(picture.layers.size() + 1) * size.height());
    std::vector<std::future<Encoded>> layerJobs;
    for (const LayeredPicture::Layer &layer : picture.layers) {
        const QImage image = layer.image;
        layerJobs.push_back(startJob([image, control] {
            Encoded result;
            result.png = layerPng(image, control, &result.ok);
            return result;
        }));
    }
    struct Merged
    {
        Encoded merged, thumbnail;
    };
    std::future<Merged> mergedJob = startJob([&picture, size, control] {
        Merged result;
        const QImage merged = picture.flattened();
        if (merged.isNull())
            return result;
        std::future<Encoded> thumbnailJob = startJob([&merged, size] {
            Encoded thumbnail;
            const QImage scaled = thumbnailOf(merged, ThumbnailSide);
            thumbnail.ok = !scaled.isNull() && PngEncoder::encode(scaled, &thumbnail.png);
            return thumbnail;
        });
        result.merged.ok
                = PngEncoder::encode(merged, &result.merged.png, PngEncoder::defaults(), control);
        result.thumbnail = thumbnailJob.get();
        return result;
    });

    QList<QString> sources;
    for (int i = picture.layers.size() - 1; i >= 0; --i) {
        const QString name = QStringLiteral("L%1").arg(i + 1);
        const QString src = QStringLiteral("data/%1.png").arg(name);
        sources.prepend(src);
        xml.writeEmptyElement(QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("src"), src);
        xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("opacity"), QStringLiteral("1.000"));
        xml.writeAttribute(QStringLiteral("visibility"),
                           picture.layers.at(i).visible ? QStringLiteral("visible")
                                                        : QStringLiteral("hidden"));
        xml.writeAttribute(QStringLiteral("composite-op"), QStringLiteral("svg:src-over"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();

    // Every job is waited for before anything returns: they read the picture.
    QList<Encoded> layerPngs;
    for (std::future<Encoded> &job : layerJobs)
        layerPngs.append(job.get());
    const Merged merged = mergedJob.get();
    if (control && control->stopRequested()) {
        error = SaveControl::cancelledMessage();
        return false;
    }
    for (int i = layerPngs.size() - 1; i >= 0; --i) {
        if (!layerPngs.at(i).ok) {
            error = tr("Could not encode layer %1 as PNG.").arg(QStringLiteral("L%1").arg(i + 1));
            return false;
        }
        zip.add(sources.at(i), layerPngs.at(i).png, ZipArchiveWriter::Stored); // compressed already
    }
    zip.add(QStringLiteral("stack.xml"), stack, ZipArchiveWriter::Deflated);
    if (!merged.merged.ok || !merged.thumbnail.ok) {
        error = tr("Not enough memory to flatten the picture.");
        return false;
    }
    zip.add(QStringLiteral("mergedimage.png"), merged.merged.png, ZipArchiveWriter::Stored);
    zip.add(QStringLiteral("Thumbnails/thumbnail.png"), merged.thumbnail.png,
            ZipArchiveWriter::Stored);

    if (!zip.finish(archive)) {
        error = zip.errorString();
        return false;
    }
    return true;
}

bool OpenRasterWriter::write(const LayeredPicture &picture, const QString &fileName,
                             SaveControl *control)
{
    QByteArray archive;
    if (!encode(picture, &archive, control))
        return false;
    FileSaveTarget target(fileName, control);
    if (!target.write(archive)) {
        error = target.errorString();
        return false;
    }
    return true;
}
