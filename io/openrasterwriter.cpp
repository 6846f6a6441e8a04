/*
 * Builds an OpenRaster archive in memory and puts it on disk once it is complete. encode() starts
 * one thread per layer and one that flattens the picture, writes the stack XML while they run,
 * then collects the PNGs and adds the entries to the zip in a fixed order. write() passes the
 * finished bytes to the save target, and both methods leave the reason for a failure in the same
 * error string.
 */
#include "io/openrasterwriter.h"

#include "io/filesavetarget.h"
#include "io/ziparchivewriter.h"

#include "io/pngencoder.h"

#include <QXmlStreamWriter>

#include <future>
#include <vector>

namespace {

// Tests whole words, so colour counts as well as alpha: a pixel with zero alpha but some colour
// left makes the answer false.
bool isTransparent(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return false;
    // Words per line, not pixels: 100 pixels take 100 words at 32 bits each and 200 at 64.
    const int words = image.width() * image.depth() / 32;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        quint32 any = 0;
        // The sum of a line is tested once after it, which keeps this loop free of branches and
        // still stops at the first line with content.
        for (int x = 0; x < words; ++x)
            any |= line[x];
        if (any != 0)
            return false;
    }
    return true;
}

// A layer's PNG. One that holds nothing is written as a single transparent
// pixel at the picture's corner, which readers extend to the picture's size
// as they do any smaller layer: nothing to convert or compress.
QByteArray layerPng(const QImage &image, bool *ok)
{
    QByteArray png;
    if (isTransparent(image)) {
        QImage pixel(1, 1, LayeredPicture::Format);
        // A new QImage has undefined pixels until it is filled.
        pixel.fill(Qt::transparent);
        *ok = PngEncoder::encode(pixel, &png);
    } else {
        *ok = PngEncoder::encode(image, &png);
    }
    return png;
}

// What a job hands back through its future. ok starts as false, so a job that returns early counts
// as failed.
struct Encoded
{
    QByteArray png;
    bool ok = false;
};

} // namespace

bool OpenRasterWriter::encode(const LayeredPicture &picture, QByteArray *archive)
{
    const QSize size = picture.size();
    // True when either side is zero or less, so the code below can count on at least one pixel.
    if (size.isEmpty()) {
        error = tr("The picture is empty.");
        return false;
    }

    ZipArchiveWriter zip;
    // Stored and first, the type's text sits uncompressed near the start of the file, where
    // programs look to recognise the format.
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
    // thumbnail too, while the stack is written here.
    std::vector<std::future<Encoded>> layerJobs;
    for (const LayeredPicture::Layer &layer : picture.layers) {
        // A QImage copy shares its pixels, so the job holds its own reference without duplicating
        // the layer. The jobs are queued bottom first, as in picture.layers.
        const QImage image = layer.image;
        layerJobs.push_back(std::async(std::launch::async, [image] {
            Encoded result;
            result.png = layerPng(image, &result.ok);
            return result;
        }));
    }
    struct Merged
    {
        Encoded merged, thumbnail;
    };
    std::future<Merged> mergedJob = std::async(std::launch::async, [&picture, size] {
        Merged result;
        const QImage merged = picture.flattened();
        // Both parts still have ok false here, which encode() reports as a lack of memory.
        if (merged.isNull())
            return result;
        std::future<Encoded> thumbnailJob = std::async(std::launch::async, [&merged, size] {
            Encoded thumbnail;
            // A picture of 1024 by 512 shrinks to 256 by 128; one of 200 by 100 is used as it is,
            // never enlarged.
            const QImage scaled = qMax(size.width(), size.height()) > ThumbnailSide
                    ? merged.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation)
                    : merged;
            thumbnail.ok = !scaled.isNull() && PngEncoder::encode(scaled, &thumbnail.png);
            return thumbnail;
        });
        result.merged.ok = PngEncoder::encode(merged, &result.merged.png);
        // The thumbnail job reads the local merged image by reference, so it has to end before
        // this lambda returns.
        result.thumbnail = thumbnailJob.get();
        return result;
    });

    QList<QString> sources;
    // The loop runs from the top layer down for the XML, while prepend() keeps sources bottom
    // first like the jobs. With five layers the first pass writes L5 with data/L5.png, and
    // sources.at(0) ends as data/L1.png.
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
    // One index serves both sources and layerPngs. Going from the top down, failures in L2 and L4
    // are reported as L4.
    for (int i = layerPngs.size() - 1; i >= 0; --i) {
        if (!layerPngs.at(i).ok) {
            error = tr("Could not encode layer %1 as PNG.").arg(QStringLiteral("L%1").arg(i + 1));
            return false;
        }
        zip.add(sources.at(i), layerPngs.at(i).png, ZipArchiveWriter::Stored); // compressed already
    }
    // The XML is complete only after writeEndDocument(), and being text it gains from deflating.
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

bool OpenRasterWriter::write(const LayeredPicture &picture, const QString &fileName)
{
    QByteArray archive;
    // encode() has set the error already, and no save target exists yet.
    if (!encode(picture, &archive))
        return false;
    FileSaveTarget target(fileName);
    if (!target.write(archive)) {
        error = target.errorString();
        return false;
    }
    return true;
}
