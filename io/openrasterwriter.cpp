#include "io/openrasterwriter.h"

#include "io/filesavetarget.h"
#include "io/fivelayermapping.h"
#include "io/ziparchivewriter.h"
#include "layers/treecompositor.h"

#include "io/pngencoder.h"
#include "io/savecontrol.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <future>
#include <system_error>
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

// A layer's PNG, each row counted on control. One of the picture's size that
// holds nothing is written as a single transparent pixel at its corner, which
// readers extend to the picture's size as they do any smaller layer: nothing
// to convert or compress.
QByteArray layerPng(const QImage &image, bool mayShrink, SaveControl *control, bool *ok)
{
    QByteArray png;
    if (mayShrink && isTransparent(image)) {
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

// What a job hands back through its future. ok starts as false, so a job that returns early counts
// as failed.
struct Encoded
{
    QByteArray png;
    bool ok = false;
};

// Each raster layer of the tree, in the order stack.xml lists them.
void collectLayers(const LayerNode &group, std::vector<const LayerNode *> *layers)
{
    for (const LayerNode &child : group.children) {
        if (child.isGroup())
            collectLayers(child, layers);
        else
            layers->push_back(&child);
    }
}

QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

void writeAttributes(QXmlStreamWriter &xml, const LayerNode &node, const QString &src)
{
    xml.writeAttribute(QStringLiteral("name"), node.name);
    if (!node.isGroup())
        xml.writeAttribute(QStringLiteral("src"), src);
    xml.writeAttribute(QStringLiteral("x"), QString::number(node.position.x()));
    xml.writeAttribute(QStringLiteral("y"), QString::number(node.position.y()));
    xml.writeAttribute(QStringLiteral("opacity"), number(node.opacity));
    xml.writeAttribute(QStringLiteral("visibility"),
                       node.visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
    xml.writeAttribute(QStringLiteral("composite-op"), node.blendMode());
    if (node.isGroup())
        xml.writeAttribute(QStringLiteral("isolation"),
                           node.isolate ? QStringLiteral("isolate") : QStringLiteral("auto"));
    for (const LayerNode::Attribute &attribute : node.otherAttributes)
        xml.writeAttribute(attribute.name, attribute.value);
}

void writeStack(QXmlStreamWriter &xml, const LayerNode &group,
                const QHash<const LayerNode *, QString> &sources)
{
    xml.writeStartElement(QStringLiteral("stack"));
    writeAttributes(xml, group, QString());
    for (const LayerNode &child : group.children) {
        if (child.isGroup()) {
            writeStack(xml, child, sources);
        } else {
            xml.writeEmptyElement(QStringLiteral("layer"));
            writeAttributes(xml, child, sources.value(&child));
        }
    }
    xml.writeEndElement();
}

} // namespace

LayerTree OpenRasterWriter::treeOf(const LayeredPicture &picture)
{
    if (picture.source)
        return picture.source->treeWith(picture);
    LayerTree tree;
    tree.size = picture.size();
    for (int i = picture.layers.size() - 1; i >= 0; --i) {
        const QString name = QStringLiteral("L%1").arg(i + 1);
        LayerNode node = LayerNode::raster(name, picture.layers.at(i).image);
        node.visible = picture.layers.at(i).visible;
        node.source = QStringLiteral("data/%1.png").arg(name);
        tree.root.children.push_back(node);
    }
    return tree;
}

bool OpenRasterWriter::encode(const LayeredPicture &picture, QByteArray *archive,
                              SaveControl *control)
{
    return encode(treeOf(picture), archive, control);
}

bool OpenRasterWriter::encode(const LayerTree &tree, QByteArray *archive, SaveControl *control)
{
    const QSize size = tree.size;
    if (size.isEmpty()) {
        error = tr("The picture is empty.");
        return false;
    }

    ZipArchiveWriter zip;
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("image/openraster"),
            ZipArchiveWriter::Stored);

    // Each distinct image once, under the name it was read from where that
    // is free, else under a new one.
    std::vector<const LayerNode *> layers;
    collectLayers(tree.root, &layers);
    QSet<QString> taken{QStringLiteral("mimetype"), QStringLiteral("stack.xml"),
                        QStringLiteral("mergedimage.png"),
                        QStringLiteral("Thumbnails/thumbnail.png")};
    for (const auto &file : tree.otherFiles)
        taken.insert(file.first);
    QHash<const LayerNode *, QString> sources;
    QHash<qint64, QString> sourceOfImage;
    QList<QPair<QString, const LayerNode *>> files; // each written once
    int generated = 0;
    for (const LayerNode *layer : layers) {
        const auto shared = sourceOfImage.constFind(layer->image.cacheKey());
        if (shared != sourceOfImage.constEnd()) {
            sources.insert(layer, *shared);
            continue;
        }
        QString src = layer->source;
        while (src.isEmpty() || taken.contains(src))
            src = QStringLiteral("data/layer%1.png").arg(generated++);
        taken.insert(src);
        sources.insert(layer, src);
        sourceOfImage.insert(layer->image.cacheKey(), src);
        files.append({src, layer});
    }

    QByteArray stack;
    QXmlStreamWriter xml(&stack);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
    xml.writeAttribute(QStringLiteral("w"), QString::number(size.width()));
    xml.writeAttribute(QStringLiteral("h"), QString::number(size.height()));
    for (const LayerNode::Attribute &attribute : tree.imageAttributes)
        xml.writeAttribute(attribute.name, attribute.value);
    // Every PNG is encoded on a thread of its own, the merged image and its
    // thumbnail too, while the stack is written here; a layer still as its
    // file held it keeps that file's bytes. The progress counts the rows of
    // the layers encoded and of the merged image.
    qint64 rows = size.height();
    for (const auto &file : files) {
        if (!file.second->hasEncodedImage())
            rows += file.second->image.height();
    }
    if (control)
        control->planEncoding(rows);
    std::vector<std::future<Encoded>> layerJobs;
    for (const auto &file : files) {
        if (file.second->hasEncodedImage()) {
            std::promise<Encoded> kept;
            kept.set_value({file.second->encoded, true});
            layerJobs.push_back(kept.get_future());
            continue;
        }
        const QImage image = file.second->image;
        const bool mayShrink = image.size() == size && file.second->position.isNull();
        layerJobs.push_back(startJob([image, mayShrink, control] {
            Encoded result;
            result.png = layerPng(image, mayShrink, control, &result.ok);
            return result;
        }));
    }
    struct Merged
    {
        Encoded merged, thumbnail;
    };
    std::future<Merged> mergedJob = startJob([&tree, control] {
        Merged result;
        const QImage merged = TreeCompositor::flattened(tree);
        if (merged.isNull())
            return result;
        std::future<Encoded> thumbnailJob = startJob([&merged] {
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

    writeStack(xml, tree.root, sources);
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
    for (int i = 0; i < layerPngs.size(); ++i) {
        if (!layerPngs.at(i).ok) {
            const LayerNode *layer = files.at(i).second;
            error = tr("Could not encode layer %1 as PNG.")
                            .arg(layer->name.isEmpty() ? files.at(i).first : layer->name);
            return false;
        }
        zip.add(files.at(i).first, layerPngs.at(i).png,
                ZipArchiveWriter::Stored); // compressed already
    }
    zip.add(QStringLiteral("stack.xml"), stack, ZipArchiveWriter::Deflated);
    if (!merged.merged.ok || !merged.thumbnail.ok) {
        error = tr("Not enough memory to flatten the picture.");
        return false;
    }
    zip.add(QStringLiteral("mergedimage.png"), merged.merged.png, ZipArchiveWriter::Stored);
    zip.add(QStringLiteral("Thumbnails/thumbnail.png"), merged.thumbnail.png,
            ZipArchiveWriter::Stored);
    for (const auto &file : tree.otherFiles)
        zip.add(file.first, file.second, ZipArchiveWriter::Deflated);

    if (!zip.finish(archive)) {
        error = zip.errorString();
        return false;
    }
    return true;
}

bool OpenRasterWriter::write(const LayeredPicture &picture, const QString &fileName,
                             SaveControl *control)
{
    return write(treeOf(picture), fileName, control);
}

bool OpenRasterWriter::write(const LayerTree &tree, const QString &fileName, SaveControl *control)
{
    QByteArray archive;
    if (!encode(tree, &archive, control))
        return false;
    FileSaveTarget target(fileName, control);
    if (!target.write(archive)) {
        error = target.errorString();
        return false;
    }
    return true;
}
