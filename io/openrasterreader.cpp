/*
 * Reads an OpenRaster archive into a tree of layers that also keeps what a re-save needs, and,
 * where five layers are wanted, maps that tree to a LayeredPicture. Control runs from the file to
 * its bytes, then through the mimetype, stack.xml, the headers of the layer files, a memory
 * estimate, the decoding and the leftover files, so that cheap checks refuse a picture before
 * costly steps begin. A step that fails goes through fail(), which stores the reason and empties
 * the results, and its callers just pass the false on. The nesting depth found while parsing and
 * the allowance bound the picture size accepted afterwards.
 */
#include "io/openrasterreader.h"

#include "io/fivelayermapping.h"
#include "io/imagesourcefile.h"
#include "io/ziparchivereader.h"
#include "layers/treecompositor.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <climits>
#include <cmath>
#include <new>

namespace {

constexpr int BytesPerPixel = 4;
// Files of other programs kept for a re-save, together.
constexpr qint64 MaxOtherFilesBytes = qint64(64) << 20;

// The attributes Nibora reads itself; every other one is kept as it is.
bool isOwnAttribute(QStringView name, bool isStack)
{
    static const char *const shared[] = {"name", "x", "y", "opacity", "visibility", "composite-op"};
    for (const char *own : shared) {
        if (name == QLatin1String(own))
            return true;
    }
    // The last name depends on the element: "isolation" on a layer or "src" on a stack is not
    // read, so it counts as foreign and ends up among the kept attributes.
    return isStack ? name == QLatin1String("isolation") : name == QLatin1String("src");
}

// A name inside the archive: relative, and never climbing out of it.
bool staysInsideArchive(const QString &src)
{
    if (src.isEmpty() || src.startsWith(QLatin1Char('/')) || src.contains(QLatin1Char('\\'))
        || src.contains(QChar(0)) || (src.size() >= 2 && src.at(1) == QLatin1Char(':')))
        return false;
    // Compared part by part, so "data/../x.png" is refused while "data/a..b.png" passes, its dots
    // being just part of a name.
    const QStringList parts = src.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// Qt takes a limit of 0 as no limit; the largest qint64 stands for that here, so that callers can
// divide and compare without a special case. A limit of 256 MiB gives 268435456 bytes, or 67108864
// pixels at 4 bytes each.
qint64 allocationLimitBytes()
{
    const int limitMiB = QImageReader::allocationLimit();
    return limitMiB > 0 ? qint64(limitMiB) * 1024 * 1024 : std::numeric_limits<qint64>::max();
}

// A layer file's own bounds: a side as the canvas's layers, its pixels as the
// image reader's allocation limit.
bool fitsLayerLimits(const QSize &size)
{
    // Widened before multiplying, since the product of two int sides may not fit an int.
    return size.width() <= OpenRasterReader::MaxSide && size.height() <= OpenRasterReader::MaxSide
            && qint64(size.width()) * size.height() <= allocationLimitBytes() / BytesPerPixel;
}

// Whether an image of the size could be had now: a decoder that fails for
// want of memory says no more than that the image is damaged.
bool memoryFor(const QSize &size)
{
    // The trial image is freed on return: the answer describes this moment and reserves nothing.
    return !QImage(size, QImage::Format_ARGB32_Premultiplied).isNull();
}

// Lists the layers below node depth first, in the order of stack.xml, leaving out the groups
// themselves. The pointers lead into the tree, so no node may be added or removed while the list
// is in use.
void collectLayers(LayerNode *node, std::vector<LayerNode *> *layers)
{
    for (LayerNode &child : node->children) {
        if (child.isGroup())
            collectLayers(&child, layers);
        else
            layers->push_back(&child);
    }
}

} // namespace

bool OpenRasterReader::isOpenRasterName(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("ora"), Qt::CaseInsensitive) == 0;
}

// The largest picture whose working buffers fit the allowance: one for each slot, one for each
// level of nesting and one more. With five slots and a depth of 2 that is 8 buffers, 32 bytes a
// pixel, so an allowance of 320 MiB admits 10485760 pixels. A negative allowance counts as 0,
// which admits none. The image reader's limit caps the result.
qint64 OpenRasterReader::maxPixels(int depth) const
{
    const qint64 bound = qMax(qint64(0), allowance)
            / (BytesPerPixel * qint64(FiveLayerMapping::SlotCount + depth + 1));
    return qMin(bound, allocationLimitBytes() / BytesPerPixel);
}

// Both pointers are kept without ownership, so what they point to must outlive the reading. Either
// may be null: stopped() then says false and setProgress() does nothing.
void OpenRasterReader::shareProgress(const QAtomicInt *stop, QAtomicInt *progress)
{
    stopFlag = stop;
    progressValue = progress;
}

bool OpenRasterReader::stopped() const
{
    return stopFlag && stopFlag->loadRelaxed() != 0;
}

void OpenRasterReader::setProgress(int value)
{
    if (progressValue)
        progressValue->storeRelaxed(qBound(0, value, 1000));
}

// Returns false so that a caller can report and leave in one statement. Emptying the tree
// invalidates the node pointers taken from it, so nothing may go on using them after a failure.
bool OpenRasterReader::fail(const QString &reason)
{
    error = reason;
    layerTree = LayerTree();
    result = LayeredPicture();
    notes.clear();
    return false;
}

// Gives the largest number of attributes on one start tag, in a single pass over the raw bytes, so
// that its cost grows only with the length of the text. It must run before the XML parser sees the
// text. Namespace declarations count too, as they also have an '='.
int OpenRasterReader::mostAttributes(const QByteArray &xml)
{
    const char *at = xml.constData();
    const char *const end = at + xml.size();
    // Without the marker the result is the end of the text, so an unterminated comment or section
    // ends the scan instead of running past the buffer.
    const auto skipPast = [&](const char *from, const char *marker) {
        const qsizetype length = qsizetype(qstrlen(marker));
        const qsizetype found
                = QByteArrayView(from, end - from).indexOf(QByteArrayView(marker, length));
        return found < 0 ? end : from + found + length;
    };
    const auto startsWith = [&](const char *from, const char *marker) {
        return QByteArrayView(from, end - from).startsWith(QByteArrayView(marker));
    };
    int most = 0;
    while (at < end) {
        if (*at != '<') {
            ++at;
            continue;
        }
        // The longer markers are tried before the plain "<!" below, which would end a comment or a
        // CDATA section at its first '>' and take the rest for tags.
        if (startsWith(at, "<!--")) {
            at = skipPast(at + 4, "-->");
        } else if (startsWith(at, "<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
        } else if (startsWith(at, "<?")) {
            at = skipPast(at + 2, "?>");
        } else if (startsWith(at, "<!") || startsWith(at, "</")) {
            at = skipPast(at + 2, ">");
        } else {
            // A start tag: each '=' outside the quoted values begins an attribute.
            int count = 0;
            // Holds the quote that opened the value, since only the same one closes it. In <layer
            // name="a='b'>c" x="1"> the inner quotes, '=' and '>' are passed over, and the count
            // is 2.
            char quote = 0;
            for (++at; at < end; ++at) {
                if (quote) {
                    if (*at == quote)
                        quote = 0;
                } else if (*at == '"' || *at == '\'') {
                    quote = *at;
                } else if (*at == '=') {
                    ++count;
                } else if (*at == '>') {
                    ++at;
                    break;
                }
            }
            // Also reached when the text ends inside a tag, so a truncated last tag is counted as
            // well.
            most = qMax(most, count);
        }
    }
    return most;
}

bool OpenRasterReader::read(const QString &fileName)
{
    // openForDecoding() would refuse a folder too, as no regular file; asking first gives the user
    // the plainer reason.
    if (QFileInfo(fileName).isDir())
        return fail(tr("It is a folder."));
    // Opened without blocking and checked on the descriptor: only a regular file is read.
    ImageSourceFile file(fileName);
    QString openError;
    if (!file.openForDecoding(&openError))
        return fail(openError);
    // The buffer for the file's bytes is allocated in readFile(), before the try block of
    // read(bytes) is entered, so a shortage there has to be caught here.
    try {
        return readFile(file);
    } catch (const std::bad_alloc &) {
        return fail(tr("There is not enough memory for the picture."));
    }
}

bool OpenRasterReader::readFile(ImageSourceFile &file)
{
    if (file.size() > MaxFileBytes)
        return fail(tr("The file is too large (%1 bytes, at most %2).")
                            .arg(file.size())
                            .arg(MaxFileBytes));
    // As much as the file holds (one byte more shows one that grew), not the
    // largest read allowed: that much is allocated before reading.
    const QByteArray bytes = file.read(qMin(file.size(), MaxFileBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(tr("Could not read it (%1).").arg(file.errorString()));
    // Reached by a file that grew after the first check: at exactly MaxFileBytes the read asks for
    // one byte more, and getting it shows that the limit is passed.
    if (bytes.size() > MaxFileBytes)
        return fail(tr("The file is too large (at most %1 bytes).").arg(MaxFileBytes));
    return read(bytes);
}

bool OpenRasterReader::read(const QByteArray &bytes)
{
    // Qt's containers throw where they cannot grow: a shortage of memory,
    // told as one.
    try {
        return readArchive(bytes);
    } catch (const std::bad_alloc &) {
        return fail(tr("There is not enough memory for the picture."));
    }
}

bool OpenRasterReader::readArchive(const QByteArray &bytes)
{
    // A reader may be used repeatedly, so the results and messages of the last read go first, with
    // the two counts that parseChildren() only ever raises. The allowance and the shared flags
    // stay.
    layerTree = LayerTree();
    result = LayeredPicture();
    notes.clear();
    error.clear();
    nodeCount = 0;
    deepest = 0;
    setProgress(0);

    ZipArchiveReader zip;
    if (!zip.open(bytes)) {
        return fail(zip.errorString());
    }
    // An archive without a mimetype entry is accepted and judged by its stack.xml; one that has it
    // must name OpenRaster. Trimming lets a trailing line break pass.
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
    // The XML parser compares each attribute with those before it on its
    // element: that many attributes would take it minutes.
    if (mostAttributes(stackXml) > MaxAttributes)
        return fail(tr("Stack.xml has an element with more than %1 attributes.").arg(MaxAttributes));

    if (!parseStack(stackXml))
        return false;
    const QSize imageSize = layerTree.size;
    const qint64 pixels = qint64(imageSize.width()) * imageSize.height();
    // Tested after parsing because the bound depends on the nesting: deeper stacks leave fewer
    // pixels for the same allowance.
    if (pixels > maxPixels(deepest))
        return fail(tr("The picture is too large: %1 x %2 pixels, Nibora reads at most %3 pixels.")
                            .arg(imageSize.width())
                            .arg(imageSize.height())
                            .arg(maxPixels(deepest)));

    // What decoding the layers will cost, judged from the archive's directory
    // and the PNG headers before any layer is decoded.
    std::vector<LayerNode *> layers;
    collectLayers(&layerTree.root, &layers);
    qint64 layerPixels = 0;
    if (!checkLayerFiles(zip, layers, &layerPixels))
        return false;
    // The decoded files stay with the tree; composing needs the result, a
    // buffer for each level of isolated groups, one for the root's opacity,
    // and the five layers.
    const int buffers = TreeCompositor::bufferDepth(layerTree) + 2
            + (fiveLayers ? FiveLayerMapping::SlotCount : 0);
    // A picture of 1000 x 1000 with two layer files of that size, a buffer depth of 1 and five
    // slots has 8 buffers: 4 * (2000000 + 8000000) is 40000000 bytes, told as 38 MiB.
    const qint64 needed = BytesPerPixel * (layerPixels + pixels * buffers);
    if (needed > allowance)
        return fail(tr("There is not enough memory for the picture: it needs %1 MiB, %2 MiB "
                       "are free.")
                            .arg(needed >> 20)
                            .arg(qMax(qint64(0), allowance) >> 20));

    // Each file once, however many layers use it.
    QHash<QString, LayerNode *> decoded;
    int done = 0;
    for (LayerNode *layer : layers) {
        if (stopped())
            return fail(tr("The loading was cancelled."));
        // The images share their pixels, as QImage copies do until one is changed, which is why
        // checkLayerFiles() may count a file once. The hash points at nodes in the tree, which
        // gains none during this loop.
        if (const LayerNode *first = decoded.value(layer->source)) {
            layer->image = first->image;
            layer->encoded = first->encoded;
        } else {
            if (!decode(zip, layer))
                return false;
            decoded.insert(layer->source, layer);
        }
        // Altering an image gives it another cache key, so this one tells whether the encoded
        // bytes still match the pixels. It has to be taken after decode() has converted the image,
        // or the conversion itself would look like a change.
        layer->encodedImage = layer->image.cacheKey();
        // Decoding gets the first 900 of the 1000 steps; three layers report 300, 600 and 900.
        // With no layers the loop is not entered, so nothing is divided by zero.
        setProgress(900 * ++done / int(layers.size()));
    }
    if (!keepOtherFiles(zip))
        return false;
    noteWhatIsNotHonoured();

    // Without fiveLayers the result stays empty and the layer tree alone is what was read.
    if (fiveLayers) {
        auto mapping = std::make_shared<FiveLayerMapping>();
        QStringList merged;
        if (!mapping->build(layerTree, &merged))
            return fail(tr("There is not enough memory for the picture."));
        notes = merged + notes;
        result = mapping->picture();
        // The picture shares ownership of the mapping, which so lives on when this function
        // returns.
        result.source = mapping;
    }
    setProgress(1000);
    return true;
}

// Fills layerTree from the XML. The outer loop goes on after the image element to the end of the
// document, so that an error behind it is found too; the elements inside it are consumed by the
// inner loop.
bool OpenRasterReader::parseStack(const QByteArray &bytes)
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
            // toInt() fails on nonsense and on numbers beyond an int alike; toLongLong() tells
            // them apart. "abc" gives 0 and the message about no valid size, while "99999999999"
            // is huge and falls through to the next check, which refuses it as too large and
            // quotes the attribute's own text.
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
        layerTree.size = QSize(width, height);
        // The XML reader does not list namespace declarations among the attributes. They are kept
        // beside them, so that prefixes such as "mypaint:" remain declared for the attributes that
        // use them.
        for (const QXmlStreamNamespaceDeclaration &declaration : xml.namespaceDeclarations()) {
            layerTree.imageAttributes.append(
                    {QStringLiteral("xmlns:") + declaration.prefix().toString(),
                     declaration.namespaceUri().toString()});
        }
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView name = attribute.qualifiedName();
            if (name != QLatin1String("w") && name != QLatin1String("h")
                && name != QLatin1String("version"))
                layerTree.imageAttributes.append({name.toString(), attribute.value().toString()});
        }

        bool sawStack = false;
        // The first stack becomes the root, at depth 0; later ones and foreign elements are
        // skipped whole. A skipped element must be consumed to its end, or the loop would take its
        // children for children of the image.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("stack") && !sawStack) {
                sawStack = true;
                LayerNode &root = layerTree.root;
                if (!readNode(xml, &root, QPoint()) || !parseChildren(xml, &root, root.position, 0))
                    return false;
            } else {
                xml.skipCurrentElement();
            }
        }
        // A parse error also ends the inner loop without a stack; it is left to the check after
        // the outer loop, which names the line.
        if (!sawStack && !xml.hasError())
            return fail(tr("Stack.xml holds no stack of layers."));
    }
    // atEnd() is true after an error as well, so leaving the loop does not yet mean that the
    // document was well formed.
    if (xml.hasError())
        return fail(tr("Stack.xml is malformed (line %1: %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
    if (!sawImage)
        return fail(tr("Stack.xml does not describe an image."));
    return true;
}

// Reads the elements of the stack the reader is in, up to its end. offset:
// the stack's corner in the picture.
bool OpenRasterReader::parseChildren(QXmlStreamReader &xml, LayerNode *stack, const QPoint &offset,
                                     int depth)
{
    deepest = qMax(deepest, depth);
    while (xml.readNextStartElement()) {
        const bool isStack = xml.name() == QLatin1String("stack");
        if (!isStack && xml.name() != QLatin1String("layer")) {
            xml.skipCurrentElement(); // text, filters and whatever a later version adds
            continue;
        }
        // Groups count like layers, so empty stacks cannot get round the limit.
        if (++nodeCount > MaxLayers)
            return fail(tr("The picture has more than %1 layers.").arg(MaxLayers));
        // Checked before descending, which also bounds how deep this function calls itself.
        if (isStack && depth + 1 > MaxDepth)
            return fail(tr("Stacks of layers are nested more than %1 deep.").arg(MaxDepth));
        // The node is filled, with its children, before it moves into the parent, so the growth of
        // the parent's list never shifts a node still being read.
        LayerNode node = isStack ? LayerNode::group(QString()) : LayerNode();
        if (!readNode(xml, &node, offset))
            return false;
        if (isStack) {
            // Children are checked against the summed offset while each node stores its own: a
            // layer at x = 5 in a stack at x = 10 is checked at 15 and keeps 5.
            if (!parseChildren(xml, &node, offset + node.position, depth + 1))
                return false;
        } else {
            xml.skipCurrentElement();
        }
        stack->children.push_back(std::move(node));
    }
    // readNextStartElement() returns false both at the stack's end tag and on an error, so the two
    // are told apart here.
    return !xml.hasError()
            || fail(tr("Stack.xml is malformed (line %1: %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
}

// Fills node from the start tag the reader stands on, so it must run before the reader moves on.
// Whether node was made as a group or as a layer decides which attributes apply. parentOffset
// serves the range check alone.
bool OpenRasterReader::readNode(QXmlStreamReader &xml, LayerNode *node, const QPoint &parentOffset)
{
    const bool isStack = node->isGroup();
    const QXmlStreamAttributes attributes = xml.attributes();
    node->name = attributes.value(QLatin1String("name")).toString();
    const QString label = node->name.isEmpty() ? (isStack ? tr("a stack") : tr("a layer"))
                                               : QStringLiteral("\u201c%1\u201d").arg(node->name);

    qint64 offset[2] = {0, 0};
    const QLatin1String axes[2] = {QLatin1String("x"), QLatin1String("y")};
    for (int i = 0; i < 2; ++i) {
        const QStringView text = attributes.value(axes[i]);
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double value = text.toDouble(&ok);
        // The range is tested before rounding, so the value fits an integer. "nan" and "inf" parse
        // as numbers and need the finite test.
        if (!ok || !std::isfinite(value) || std::abs(value) > MaxOffset)
            return fail(tr("Layer %1 lies at %2 = %3, beyond the limit of %4 pixels.")
                                .arg(label, axes[i], text.toString())
                                .arg(MaxOffset));
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        offset[i] = std::llround(value);
    }
    const qint64 x = parentOffset.x() + offset[0];
    const qint64 y = parentOffset.y() + offset[1];
    // Each offset may be within the limit while nested ones add up past it, so the sum is tested
    // too, in 64 bits.
    if (std::abs(x) > MaxOffset || std::abs(y) > MaxOffset)
        return fail(tr("Layer %1 lies at (%2, %3), beyond the limit of %4 pixels.")
                            .arg(label)
                            .arg(x)
                            .arg(y)
                            .arg(MaxOffset));
    node->position = QPoint(int(offset[0]), int(offset[1]));

    bool opacityOk = false;
    const double opacity = attributes.value(QLatin1String("opacity")).toDouble(&opacityOk);
    // A missing or unreadable opacity means fully opaque, as does "nan"; "1.7" is cut to 1 and
    // "-0.2" to 0.
    node->opacity = opacityOk && std::isfinite(opacity) ? qBound(0.0, opacity, 1.0) : 1.0;
    // Anything but "hidden", a missing attribute included, leaves the node visible.
    node->visible = attributes.value(QLatin1String("visibility")) != QLatin1String("hidden");
    node->compositeOp = attributes.value(QLatin1String("composite-op")).toString();
    if (isStack)
        node->isolate = attributes.value(QLatin1String("isolation")) == QLatin1String("isolate");
    for (const QXmlStreamNamespaceDeclaration &declaration : xml.namespaceDeclarations()) {
        node->otherAttributes.append({QStringLiteral("xmlns:") + declaration.prefix().toString(),
                                      declaration.namespaceUri().toString()});
    }
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (!isOwnAttribute(attribute.qualifiedName(), isStack))
            node->otherAttributes.append(
                    {attribute.qualifiedName().toString(), attribute.value().toString()});
    }

    if (!isStack) {
        node->source = attributes.value(QLatin1String("src")).toString();
        if (node->source.isEmpty())
            return fail(tr("Layer %1 names no file.").arg(label));
        if (!staysInsideArchive(node->source))
            return fail(tr("Layer %1 refers to %2, outside the file.").arg(label, node->source));
    }
    return true;
}

// Names the smaller of the two pixel bounds that fitsLayerLimits() applies, the allocation limit
// or a full square of MaxSide.
QString OpenRasterReader::layerTooLarge(const QString &label, const QSize &size)
{
    return tr("Layer %1 is too large: %2 x %3 pixels, Nibora reads at most %4 pixels.")
            .arg(label)
            .arg(size.width())
            .arg(size.height())
            .arg(qMin(allocationLimitBytes() / BytesPerPixel, qint64(MaxSide) * MaxSide));
}

// For layers: an unnamed one is told by its file, which readNode() has made sure is not empty.
QString OpenRasterReader::labelOf(const LayerNode &node)
{
    return node.name.isEmpty() ? node.source : QStringLiteral("\u201c%1\u201d").arg(node.name);
}

// Adds up the pixels of the distinct layer files, refusing what is missing,
// too large on its own or too much together.
bool OpenRasterReader::checkLayerFiles(ZipArchiveReader &zip,
                                       const std::vector<LayerNode *> &layers, qint64 *pixels)
{
    QSet<QString> seen;
    qint64 bytes = 0;
    for (const LayerNode *layer : layers) {
        if (seen.contains(layer->source))
            continue;
        seen.insert(layer->source);
        const QString label = labelOf(*layer);
        const qint64 size = zip.entrySize(layer->source);
        if (size < 0)
            return fail(tr("Layer %1 is missing from the file (%2).").arg(label, layer->source));
        if (size > MaxLayerFileBytes)
            return fail(tr("Layer %1 is too large: %2 bytes, Nibora reads at most %3.")
                                .arg(label)
                                .arg(size)
                                .arg(MaxLayerFileBytes));
        // The PNG signature, then the IHDR chunk with the width and the height.
        QByteArray header;
        // These 24 bytes are the 8 of the signature, the chunk's length, its type at 12, the width
        // at 16 and the height at 20, so the size is known without unpacking the whole entry.
        if (!zip.readStart(layer->source, 24, &header))
            return fail(tr("Layer %1: %2").arg(label, zip.errorString()));
        if (header.size() < 24 || !header.startsWith("\x89PNG\r\n\x1a\n")
            || header.mid(12, 4) != "IHDR")
            return fail(tr("Layer %1 is not a PNG image or is damaged.").arg(label));
        // The header's numbers are unsigned. Cast directly, 4294967295 would become -1 and slip
        // under the upper limits; capped at INT_MAX it is refused as too large.
        const QSize declared(
                int(qMin<quint32>(qFromBigEndian<quint32>(header.constData() + 16), INT_MAX)),
                int(qMin<quint32>(qFromBigEndian<quint32>(header.constData() + 20), INT_MAX)));
        if (!fitsLayerLimits(declared))
            return fail(layerTooLarge(label, declared));
        bytes += size;
        *pixels += qint64(declared.width()) * declared.height();
        // Tested after each file, so the sums stay near their limits and cannot overflow however
        // many files follow.
        if (bytes > MaxLayerFilesBytes || *pixels > MaxDecodedPixels)
            return fail(tr("The picture's layer files are too large together: Nibora reads at "
                           "most %1 bytes and %2 pixels of them.")
                                .arg(MaxLayerFilesBytes)
                                .arg(MaxDecodedPixels));
    }
    return true;
}

// Decodes a layer's PNG at its own size, premultiplied, and keeps its bytes.
bool OpenRasterReader::decode(ZipArchiveReader &zip, LayerNode *node)
{
    const QString label = labelOf(*node);
    QByteArray &png = node->encoded;
    QImage *image = &node->image;
    if (!zip.read(node->source, MaxLayerFileBytes, &png))
        return fail(tr("Layer %1: %2").arg(label, zip.errorString()));
    // The buffer reads straight from node->encoded, which must stay unchanged until the decoding
    // is done.
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Otherwise the reader would look at the contents and might choose another format's decoder
    // despite the "png" given.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid())
        return fail(tr("Layer %1 is not a PNG image or is damaged.").arg(label));
    if (!fitsLayerLimits(size))
        return fail(layerTooLarge(label, size));
    const QString notEnoughMemory = tr("There is not enough memory for layer %1 (%2 x %3 pixels).")
                                            .arg(label)
                                            .arg(size.width())
                                            .arg(size.height());
    // Tried before decoding, so that a shortage of memory is reported as one and not as a damaged
    // layer.
    if (!memoryFor(size))
        return fail(notEnoughMemory);
    if (!reader.read(image) || image->isNull()) {
        // The reason is saved and the partial image freed before memory is tried again: the trial
        // then has that room back, and a failed trial puts the blame on memory.
        const QString reason = reader.errorString();
        *image = QImage();
        return fail(memoryFor(size) ? tr("Layer %1 is damaged (%2).").arg(label, reason)
                                    : notEnoughMemory);
    }
    image->convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image->isNull())
        return fail(notEnoughMemory);
    return true;
}

// Whatever else the archive holds (another program's settings, strokes,
// background tiles) goes back into a re-saved file.
bool OpenRasterReader::keepOtherFiles(ZipArchiveReader &zip)
{
    // Entries that are not kept as other files: the format's own ones here, and the layers' files
    // added below, whose bytes the nodes already hold.
    QSet<QString> used{QStringLiteral("mimetype"), QStringLiteral("stack.xml"),
                       QStringLiteral("mergedimage.png"),
                       QStringLiteral("Thumbnails/thumbnail.png")};
    layerTree.forEachNode([&used](const LayerNode &node) {
        if (!node.isGroup())
            used.insert(node.source);
    });
    qint64 kept = 0;
    QStringList dropped;
    for (const QString &name : zip.entryNames()) {
        // Folder entries end in a slash and hold no data. Names that lead out of the archive are
        // left out without a note.
        if (used.contains(name) || name.endsWith(QLatin1Char('/')) || !staysInsideArchive(name))
            continue;
        const qint64 size = zip.entrySize(name);
        QByteArray bytes;
        // With 60 MiB kept, a file of 10 MiB is dropped, yet a later one of 3 MiB still fits, as
        // the loop goes on. The read gets the remaining room as its own limit.
        if (size < 0 || kept + size > MaxOtherFilesBytes
            || !zip.read(name, MaxOtherFilesBytes - kept, &bytes)) {
            dropped << name;
            continue;
        }
        kept += bytes.size();
        layerTree.otherFiles.append({name, bytes});
    }
    // A dropped file costs the user a note, not the picture, so this step does not fail.
    if (!dropped.isEmpty())
        notes << tr("These files of the picture are not kept when it is saved: %1.")
                         .arg(dropped.join(QStringLiteral(", ")));
    return true;
}

// Names every attribute and value that changes how the picture looks and
// that Nibora keeps but does not apply.
void OpenRasterReader::noteWhatIsNotHonoured()
{
    QStringList unknownModes;
    const auto noteMode = [&unknownModes](const LayerNode &node) {
        // Each unknown mode is listed once, however many nodes use it.
        if (!TreeCompositor::knowsBlendMode(node.compositeOp)
            && !unknownModes.contains(node.compositeOp))
            unknownModes << node.compositeOp;
    };
    noteMode(layerTree.root);
    layerTree.forEachNode(noteMode);
    if (!unknownModes.isEmpty())
        notes << tr("Nibora draws these blend modes as normal ones; the layers keep them when "
                    "the picture is saved: %1.")
                         .arg(unknownModes.join(QStringLiteral(", ")));
    for (const LayerNode::Attribute &attribute : layerTree.imageAttributes) {
        if (attribute.name == QLatin1String("mypaint:eotf"))
            notes << tr("MyPaint's colour gamma (mypaint:eotf = %1) is not applied; the picture "
                        "keeps it when it is saved.")
                             .arg(attribute.value);
    }
}
