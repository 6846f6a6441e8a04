#include "io/openrasterwriter.h"

#include "io/filesavetarget.h"
#include "io/fivelayermapping.h"
#include "io/ziparchivewriter.h"
#include "layers/treecompositor.h"

#include "io/pngencoder.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <future>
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

// A layer's PNG. One of the picture's size that holds nothing is written as
// a single transparent pixel at its corner, which readers extend to the
// picture's size as they do any smaller layer: nothing to convert or compress.
QByteArray layerPng(const QImage &image, bool mayShrink, bool *ok)
{
    QByteArray png;
    if (mayShrink && isTransparent(image)) {
        QImage pixel(1, 1, LayeredPicture::Format);
        pixel.fill(Qt::transparent);
        *ok = PngEncoder::encode(pixel, &png);
    } else {
        *ok = PngEncoder::encode(image, &png);
    }
    return png;
}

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

bool OpenRasterWriter::encode(const LayeredPicture &picture, QByteArray *archive)
{
    return encode(treeOf(picture), archive);
}

bool OpenRasterWriter::encode(const LayerTree &tree, QByteArray *archive)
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
    // thumbnail too, while the stack is written here.
    std::vector<std::future<Encoded>> layerJobs;
    for (const auto &file : files) {
        if (file.second->hasEncodedImage()) {
            // Its pixels as the file held them.
            std::promise<Encoded> kept;
            kept.set_value({file.second->encoded, true});
            layerJobs.push_back(kept.get_future());
            continue;
        }
        const QImage image = file.second->image;
        const bool mayShrink = image.size() == size && file.second->position.isNull();
        layerJobs.push_back(std::async(std::launch::async, [image, mayShrink] {
            Encoded result;
            result.png = layerPng(image, mayShrink, &result.ok);
            return result;
        }));
    }
    struct Merged
    {
        Encoded merged, thumbnail;
    };
    std::future<Merged> mergedJob = std::async(std::launch::async, [&tree, size] {
        Merged result;
        const QImage merged = TreeCompositor::flattened(tree);
        if (merged.isNull())
            return result;
        std::future<Encoded> thumbnailJob = std::async(std::launch::async, [&merged, size] {
            Encoded thumbnail;
            const QImage scaled = qMax(size.width(), size.height()) > ThumbnailSide
                    ? merged.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation)
                    : merged;
            thumbnail.ok = !scaled.isNull() && PngEncoder::encode(scaled, &thumbnail.png);
            return thumbnail;
        });
        result.merged.ok = PngEncoder::encode(merged, &result.merged.png);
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

bool OpenRasterWriter::write(const LayeredPicture &picture, const QString &fileName)
{
    return write(treeOf(picture), fileName);
}

bool OpenRasterWriter::write(const LayerTree &tree, const QString &fileName)
{
    QByteArray archive;
    if (!encode(tree, &archive))
        return false;
    return writeArchive(archive, fileName);
}

bool OpenRasterWriter::writeArchive(const QByteArray &archive, const QString &fileName)
{
    FileSaveTarget target(fileName);
    if (!target.write(archive)) {
        error = target.errorString();
        return false;
    }
    return true;
}
