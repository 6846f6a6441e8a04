#include "io/openrasterreader.h"
#include "raster/rasterconstants.h"

#include "io/imagesourcefile.h"
#include "io/ziparchivereader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QtEndian>

#include <climits>
#include <cmath>

namespace {

constexpr int LayerCount = Raster::StartLayerCount; // the canvas's layers
constexpr int BytesPerPixel = 4;

struct BlendMode
{
    const char *name;
    QPainter::CompositionMode mode;
};

// The composite-op values QPainter can compose; any other is drawn as source-over.
constexpr BlendMode BlendModes[] = {
        {"svg:src-over", QPainter::CompositionMode_SourceOver},
        {"svg:multiply", QPainter::CompositionMode_Multiply},
        {"svg:screen", QPainter::CompositionMode_Screen},
        {"svg:overlay", QPainter::CompositionMode_Overlay},
        {"svg:darken", QPainter::CompositionMode_Darken},
        {"svg:lighten", QPainter::CompositionMode_Lighten},
        {"svg:color-dodge", QPainter::CompositionMode_ColorDodge},
        {"svg:color-burn", QPainter::CompositionMode_ColorBurn},
        {"svg:hard-light", QPainter::CompositionMode_HardLight},
        {"svg:soft-light", QPainter::CompositionMode_SoftLight},
        {"svg:difference", QPainter::CompositionMode_Difference},
        {"svg:exclusion", QPainter::CompositionMode_Exclusion},
        {"svg:plus", QPainter::CompositionMode_Plus},
        {"svg:dst-in", QPainter::CompositionMode_DestinationIn},
        {"svg:dst-out", QPainter::CompositionMode_DestinationOut},
        {"svg:src-atop", QPainter::CompositionMode_SourceAtop},
        {"svg:dst-atop", QPainter::CompositionMode_DestinationAtop},
};

QPainter::CompositionMode blendModeNamed(QStringView name)
{
    for (const BlendMode &blend : BlendModes) {
        if (name == QLatin1String(blend.name))
            return blend.mode;
    }
    return QPainter::CompositionMode_SourceOver;
}

// A name inside the archive: relative, and never climbing out of it.
bool staysInsideArchive(const QString &src)
{
    if (src.isEmpty() || src.startsWith(QLatin1Char('/')) || src.contains(QLatin1Char('\\'))
        || src.contains(QChar(0)) || (src.size() >= 2 && src.at(1) == QLatin1Char(':')))
        return false;
    const QStringList parts = src.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

qint64 allocationLimitBytes()
{
    const int limitMiB = QImageReader::allocationLimit();
    return limitMiB > 0 ? qint64(limitMiB) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

QImage blankLayer(const QSize &size)
{
    QImage layer(size, LayeredPicture::Format);
    if (!layer.isNull())
        layer.fill(Qt::transparent);
    return layer;
}

} // namespace

bool OpenRasterReader::isOpenRasterName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("ora"), Qt::CaseInsensitive) == 0;
}

qint64 OpenRasterReader::maxPixels(int depth) const
{
    const qint64 bound
            = qMax(qint64(0), allowance) / (BytesPerPixel * qint64(LayerCount + depth + 1));
    return qMin(bound, allocationLimitBytes() / BytesPerPixel);
}

bool OpenRasterReader::fail(const QString &reason)
{
    error = reason;
    result = LayeredPicture();
    notes.clear();
    return false;
}

bool OpenRasterReader::read(const QString &fileName)
{
    if (QFileInfo(fileName).isDir())
        return fail(tr("It is a folder."));
    // Opened without blocking and checked on the descriptor: only a regular file is read.
    ImageSourceFile file(fileName);
    QString openError;
    if (!file.openForDecoding(&openError))
        return fail(openError);
    if (file.size() > MaxFileBytes)
        return fail(tr("The file is too large (%1 bytes, at most %2).")
                            .arg(file.size())
                            .arg(MaxFileBytes));
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(tr("Could not read it (%1).").arg(file.errorString()));
    if (bytes.size() > MaxFileBytes)
        return fail(tr("The file is too large (at most %1 bytes).").arg(MaxFileBytes));
    return read(bytes);
}

bool OpenRasterReader::read(const QByteArray &bytes)
{
    result = LayeredPicture();
    notes.clear();
    error.clear();
    imageSize = QSize();
    nodeCount = 0;
    deepest = 0;

    ZipArchiveReader zip;
    if (!zip.open(bytes)) {
        return fail(zip.errorString());
    }
    if (zip.contains(QStringLiteral("mimetype"))) {
        QByteArray mimetype;
        if (!zip.read(QStringLiteral("mimetype"), 256, &mimetype)
            || mimetype.trimmed() != "image/openraster")
            return fail(tr("It is not an OpenRaster file: its mimetype is not image/openraster."));
    }
    if (!zip.contains(QStringLiteral("stack.xml")))
        return fail(tr("It is not an OpenRaster file: stack.xml is missing."));
    QByteArray stackXml;
    if (!zip.read(QStringLiteral("stack.xml"), MaxStackXmlBytes, &stackXml))
        return fail(zip.errorString());

    Node root;
    root.isStack = true;
    if (!parseStack(stackXml, &root))
        return false;
    const qint64 pixels = qint64(imageSize.width()) * imageSize.height();
    if (pixels > maxPixels(deepest))
        return fail(tr("The picture is too large: %1 x %2 pixels, Nibora reads at most %3 pixels.")
                            .arg(imageSize.width())
                            .arg(imageSize.height())
                            .arg(maxPixels(deepest)));

    // What decoding the layers will cost, judged from the archive's directory
    // and the PNG headers before any layer is decoded.
    qint64 layerFileBytes = 0;
    qint64 layerPixels = 0;
    if (!checkLayerFiles(zip, root, &layerFileBytes, &layerPixels))
        return false;

    // Each layer of the file, bottom first, or the flattened stack it is in.
    std::vector<const Node *> items;
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it)
        items.push_back(&*it);

    // A shown layer with a blend mode is composed onto the layer below it, so
    // that it blends with what it lies on as in its writer.
    std::vector<std::vector<const Node *>> units;
    const auto anyVisible = [](const std::vector<const Node *> &nodes) {
        for (const Node *node : nodes) {
            if (node->visible)
                return true;
        }
        return false;
    };
    int mergedDown = 0;
    for (const Node *item : items) {
        if (item->visible && item->mode != QPainter::CompositionMode_SourceOver && !units.empty()
            && anyVisible(units.back())) {
            units.back().push_back(item);
            ++mergedDown;
        } else {
            units.push_back({item});
        }
    }
    if (mergedDown > 0)
        notes << tr("%n layer(s) with a blend mode were merged into the layer below.", nullptr,
                    mergedDown);
    // The bottom four keep layers of their own; the rest go into the top one.
    if (units.size() > size_t(LayerCount)) {
        notes << tr("The picture has %1 layers; layers %2 to %1 were merged into L%2.")
                         .arg(units.size())
                         .arg(LayerCount);
        for (size_t i = LayerCount; i < units.size(); ++i)
            units[LayerCount - 1].insert(units[LayerCount - 1].end(), units[i].begin(),
                                         units[i].end());
        units.resize(LayerCount);
    }

    LayeredPicture picture;
    for (int i = 0; i < LayerCount; ++i) {
        LayeredPicture::Layer layer;
        if (size_t(i) < units.size()) {
            // A group whose layers are all hidden keeps them, hidden.
            layer.visible = anyVisible(units[i]);
            if (!compose(zip, units[i], layer.visible, &layer.image))
                return false;
        } else {
            layer.image = blankLayer(imageSize);
            if (layer.image.isNull())
                return fail(tr("There is not enough memory for the picture."));
        }
        picture.layers.append(layer);
    }
    result = std::move(picture);
    return true;
}

bool OpenRasterReader::parseStack(const QByteArray &bytes, Node *root)
{
    QXmlStreamReader xml(bytes);
    bool sawImage = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD)
            // A document type may declare entities; refusing it means none is expanded.
            return fail(tr("Stack.xml declares a document type, which OpenRaster does not use."));
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (sawImage || xml.name() != QLatin1String("image"))
            return fail(tr("Stack.xml does not describe an image."));
        sawImage = true;
        const QXmlStreamAttributes attributes = xml.attributes();
        bool widthOk = false;
        bool heightOk = false;
        const int width = attributes.value(QLatin1String("w")).toInt(&widthOk);
        const int height = attributes.value(QLatin1String("h")).toInt(&heightOk);
        if (!widthOk || !heightOk || width <= 0 || height <= 0) {
            const bool huge = attributes.value(QLatin1String("w")).toLongLong() > MaxSide
                    || attributes.value(QLatin1String("h")).toLongLong() > MaxSide;
            if (!huge)
                return fail(tr("Stack.xml gives no valid picture size."));
        }
        if (!widthOk || !heightOk || width > MaxSide || height > MaxSide)
            return fail(tr("The picture is too large: %1 x %2 pixels, Nibora reads at most %3 "
                           "pixels a side.")
                                .arg(attributes.value(QLatin1String("w")))
                                .arg(attributes.value(QLatin1String("h")))
                                .arg(MaxSide));
        imageSize = QSize(width, height);

        bool sawStack = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("stack") && !sawStack) {
                sawStack = true;
                if (!parseChildren(xml, root, 0))
                    return false;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (!sawStack && !xml.hasError())
            return fail(tr("Stack.xml holds no stack of layers."));
    }
    if (xml.hasError())
        return fail(tr("Stack.xml is malformed (line %1: %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    if (!sawImage)
        return fail(tr("Stack.xml does not describe an image."));
    return true;
}

// Reads the elements of the stack the reader is in, up to its end.
bool OpenRasterReader::parseChildren(QXmlStreamReader &xml, Node *stack, int depth)
{
    deepest = qMax(deepest, depth);
    while (xml.readNextStartElement()) {
        const bool isStack = xml.name() == QLatin1String("stack");
        if (!isStack && xml.name() != QLatin1String("layer")) {
            xml.skipCurrentElement(); // text, filters and whatever a later version adds
            continue;
        }
        if (++nodeCount > MaxLayers)
            return fail(tr("The picture has more than %1 layers.").arg(MaxLayers));
        if (isStack && depth + 1 > MaxDepth)
            return fail(tr("Stacks of layers are nested more than %1 deep.").arg(MaxDepth));
        Node node;
        node.isStack = isStack;
        if (!readNode(xml, &node, stack->offset))
            return false;
        if (isStack) {
            if (!parseChildren(xml, &node, depth + 1))
                return false;
        } else {
            xml.skipCurrentElement();
        }
        stack->children.push_back(std::move(node));
    }
    return !xml.hasError()
            || fail(tr("Stack.xml is malformed (line %1: %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
}

bool OpenRasterReader::readNode(QXmlStreamReader &xml, Node *node, const QPoint &parentOffset)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    node->name = attributes.value(QLatin1String("name")).toString();
    const QString label = node->name.isEmpty() ? (node->isStack ? tr("a stack") : tr("a layer"))
                                               : QStringLiteral("\u201c%1\u201d").arg(node->name);

    qint64 offset[2] = {0, 0};
    const QLatin1String axes[2] = {QLatin1String("x"), QLatin1String("y")};
    for (int i = 0; i < 2; ++i) {
        const QStringView text = attributes.value(axes[i]);
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::abs(value) > MaxOffset)
            return fail(tr("Layer %1 lies at %2 = %3, beyond the limit of %4 pixels.")
                                .arg(label, axes[i], text.toString())
                                .arg(MaxOffset));
        offset[i] = std::llround(value);
    }
    const qint64 x = parentOffset.x() + offset[0];
    const qint64 y = parentOffset.y() + offset[1];
    if (std::abs(x) > MaxOffset || std::abs(y) > MaxOffset)
        return fail(tr("Layer %1 lies at (%2, %3), beyond the limit of %4 pixels.")
                            .arg(label)
                            .arg(x)
                            .arg(y)
                            .arg(MaxOffset));
    node->offset = QPoint(int(x), int(y));

    bool opacityOk = false;
    const double opacity = attributes.value(QLatin1String("opacity")).toDouble(&opacityOk);
    node->opacity = opacityOk && std::isfinite(opacity) ? qBound(0.0, opacity, 1.0) : 1.0;
    node->visible = attributes.value(QLatin1String("visibility")) != QLatin1String("hidden");
    node->mode = blendModeNamed(attributes.value(QLatin1String("composite-op")));

    if (!node->isStack) {
        node->src = attributes.value(QLatin1String("src")).toString();
        if (node->src.isEmpty())
            return fail(tr("Layer %1 names no file.").arg(label));
        if (!staysInsideArchive(node->src))
            return fail(tr("Layer %1 refers to %2, outside the file.").arg(label, node->src));
    }
    return true;
}

// Composes the nodes, bottom first, each with its blend mode and opacity, into
// a transparent image of the picture's size; hidden ones are left out where
// onlyVisible is set.
bool OpenRasterReader::compose(ZipArchiveReader &zip, const std::vector<const Node *> &nodes,
                               bool onlyVisible, QImage *image)
{
    *image = blankLayer(imageSize);
    if (image->isNull())
        return fail(tr("There is not enough memory for the picture."));
    for (const Node *node : nodes) {
        if (onlyVisible && !node->visible)
            continue;
        QImage content;
        QPoint at = node->offset;
        if (node->isStack) {
            std::vector<const Node *> children;
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                children.push_back(&*it);
            if (!compose(zip, children, true, &content))
                return false;
            at = QPoint(0, 0);
        } else if (!render(zip, *node, &content)) {
            return false;
        }
        QPainter painter(image);
        painter.setCompositionMode(node->mode);
        painter.setOpacity(node->opacity);
        painter.drawImage(at, content);
    }
    return true;
}

// A layer file's own bounds: a side as the canvas's layers, its pixels as the
// image reader's allocation limit.
static bool fitsLayerLimits(const QSize &size)
{
    return size.width() <= OpenRasterReader::MaxSide && size.height() <= OpenRasterReader::MaxSide
            && qint64(size.width()) * size.height() <= allocationLimitBytes() / BytesPerPixel;
}

QString OpenRasterReader::layerTooLarge(const QString &label, const QSize &size)
{
    return tr("Layer %1 is too large: %2 x %3 pixels, Nibora reads at most %4 pixels.")
            .arg(label)
            .arg(size.width())
            .arg(size.height())
            .arg(qMin(allocationLimitBytes() / BytesPerPixel, qint64(MaxSide) * MaxSide));
}

QString OpenRasterReader::labelOf(const Node &node)
{
    return node.name.isEmpty() ? node.src : QStringLiteral("\u201c%1\u201d").arg(node.name);
}

// Adds up the layer files' sizes and pixels under node, refusing what is
// missing, too large on its own or too much together.
bool OpenRasterReader::checkLayerFiles(ZipArchiveReader &zip, const Node &node, qint64 *bytes,
                                       qint64 *pixels)
{
    if (node.isStack) {
        for (const Node &child : node.children) {
            if (!checkLayerFiles(zip, child, bytes, pixels))
                return false;
        }
        return true;
    }
    const QString label = labelOf(node);
    const qint64 size = zip.entrySize(node.src);
    if (size < 0)
        return fail(tr("Layer %1 is missing from the file (%2).").arg(label, node.src));
    if (size > MaxLayerFileBytes)
        return fail(tr("Layer %1 is too large: %2 bytes, Nibora reads at most %3.")
                            .arg(label)
                            .arg(size)
                            .arg(MaxLayerFileBytes));
    // The PNG signature, then the IHDR chunk with the width and the height.
    QByteArray header;
    if (!zip.readStart(node.src, 24, &header))
        return fail(tr("Layer %1: %2").arg(label, zip.errorString()));
    if (header.size() < 24 || !header.startsWith("\x89PNG\r\n\x1a\n") || header.mid(12, 4) != "IHDR")
        return fail(tr("Layer %1 is not a PNG image or is damaged.").arg(label));
    const QSize declared(
            int(qMin<quint32>(qFromBigEndian<quint32>(header.constData() + 16), INT_MAX)),
            int(qMin<quint32>(qFromBigEndian<quint32>(header.constData() + 20), INT_MAX)));
    if (!fitsLayerLimits(declared))
        return fail(layerTooLarge(label, declared));
    *bytes += size;
    *pixels += qint64(declared.width()) * declared.height();
    if (*bytes > MaxLayerFilesBytes || *pixels > MaxDecodedPixels)
        return fail(tr("The picture's layer files are too large together: Nibora reads at most "
                       "%1 bytes and %2 pixels of them.")
                            .arg(MaxLayerFilesBytes)
                            .arg(MaxDecodedPixels));
    return true;
}

// Decodes a layer's PNG at its own size.
bool OpenRasterReader::render(ZipArchiveReader &zip, const Node &node, QImage *image)
{
    const QString label = labelOf(node);
    if (!zip.contains(node.src))
        return fail(tr("Layer %1 is missing from the file (%2).").arg(label, node.src));
    QByteArray png;
    if (!zip.read(node.src, MaxLayerFileBytes, &png))
        return fail(tr("Layer %1: %2").arg(label, zip.errorString()));
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return fail(tr("Layer %1 is not a PNG image or is damaged.").arg(label));
    if (!fitsLayerLimits(size))
        return fail(layerTooLarge(label, size));
    if (!reader.read(image) || image->isNull())
        return fail(tr("Layer %1 is damaged (%2).").arg(label, reader.errorString()));
    return true;
}
