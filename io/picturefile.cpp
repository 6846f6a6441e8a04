/*
 * Moves whole pictures between files and memory, choosing by file name between OpenRaster and a
 * single flat image. Reading a flat image pads it with transparent layers up to LayerCount, and
 * writing one flattens the picture first. A picture with a source is written through the tree that
 * source builds from the current layers. convert() goes from file to file through a LayerTree or
 * one QImage and builds no LayeredPicture.
 */
#include "io/picturefile.h"
#include "raster/rasterconstants.h"

#include "io/fivelayermapping.h"
#include "io/layerimagefile.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "layers/treecompositor.h"

#include <QFileInfo>

namespace {

constexpr int LayerCount = Raster::StartLayerCount;

} // namespace

bool PictureFile::isOpenRaster(const QString &fileName)
{
    return OpenRasterReader::isOpenRasterName(fileName);
}

QString PictureFile::withImageSuffix(const QString &fileName)
{
    // "drawing" becomes "drawing.png" and "drawing." also becomes "drawing.png", since a trailing
    // dot counts as no suffix but must not be doubled. "a.jpg" and an empty name come back
    // unchanged.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName
            + (fileName.endsWith(QLatin1Char('.')) ? QStringLiteral("png") : QStringLiteral(".png"));
}

bool PictureFile::read(const QString &fileName, qint64 memoryAllowance, LayeredPicture *picture,
                       QStringList *notices, QString *error)
{
    // Cleared first, so that a flat image or a failed read does not leave notices from an earlier
    // call.
    notices->clear();
    if (isOpenRaster(fileName)) {
        OpenRasterReader reader;
        reader.setMemoryAllowance(memoryAllowance);
        if (!reader.read(fileName)) {
            *error = reader.errorString();
            return false;
        }
        *picture = reader.picture();
        *notices = reader.notices();
        return true;
    }
    const QImage image
            = LayerImageFile::read(fileName, LayeredPicture::Format, {memoryAllowance, 0}, error);
    if (image.isNull())
        return false;
    LayeredPicture single;
    single.layers.append({image, true});
    // A QImage that cannot get its memory is null, and filling a null image does nothing, so one
    // check after the fill is enough.
    QImage blank(image.size(), LayeredPicture::Format);
    blank.fill(Qt::transparent);
    if (blank.isNull()) {
        *error = tr("There is not enough memory for the picture.");
        return false;
    }
    // Starts at 1 because the image read is layer 0. The blanks share one pixel buffer until one
    // of them is changed.
    for (int i = 1; i < LayerCount; ++i)
        single.layers.append({blank, true});
    *picture = std::move(single);
    return true;
}

bool PictureFile::write(const LayeredPicture &picture, const QString &fileName, QString *error,
                        SaveControl *control, std::shared_ptr<const FiveLayerMapping> *saved)
{
    std::shared_ptr<FiveLayerMapping> mapping;
    if (isOpenRaster(fileName)) {
        const LayerTree tree = picture.source ? picture.source->treeWith(picture, &mapping)
                                              : OpenRasterWriter::treeOf(picture);
        OpenRasterWriter writer;
        if (!writer.write(tree, fileName, control)) {
            *error = writer.errorString();
            return false;
        }
        // Set only after the file is written, so a failed or stopped save leaves the caller's
        // mapping alone. Writing a flat image does not touch it either.
        if (saved)
            *saved = mapping;
        return true;
    }
    const QImage flat = picture.source
            ? TreeCompositor::flattened(picture.source->treeWith(picture))
            : picture.flattened();
    // A null result has two causes, told apart by the size: an empty picture has nothing to
    // flatten, otherwise memory ran out.
    if (flat.isNull()) {
        *error = picture.size().isEmpty() ? tr("The picture is empty.")
                                          : tr("There is not enough memory for the picture.");
        return false;
    }
    return LayerImageFile::write(flat, fileName, error, control);
}

bool PictureFile::convert(const QString &input, const QString &output, qint64 memoryAllowance,
                          QString *error, QString *failedFile)
{
    *failedFile = input;
    // The output's format decides which of these two is filled by the time writing starts.
    LayerTree tree;
    QImage image;
    if (isOpenRaster(input)) {
        OpenRasterReader reader;
        reader.setMemoryAllowance(memoryAllowance);
        reader.setFiveLayers(false);
        if (!reader.read(input)) {
            *error = reader.errorString();
            return false;
        }
        tree = reader.tree();
        if (!isOpenRaster(output)) {
            image = TreeCompositor::flattened(tree);
            tree = LayerTree(); // its layers go as soon as the picture is flat
            if (image.isNull()) {
                *error = tr("There is not enough memory for the picture.");
                return false;
            }
        }
    } else {
        image = LayerImageFile::read(input, LayeredPicture::Format, {memoryAllowance, 0}, error);
        if (image.isNull())
            return false;
        // The writer takes a tree, so the flat image becomes the one raster node of a tree of its
        // size.
        if (isOpenRaster(output)) {
            tree.size = image.size();
            tree.root.children.push_back(LayerNode::raster(QStringLiteral("L1"), image));
            image = QImage();
        }
    }
    *failedFile = output;
    if (isOpenRaster(output)) {
        OpenRasterWriter writer;
        if (!writer.write(tree, output)) {
            *error = writer.errorString();
            return false;
        }
        return true;
    }
    return LayerImageFile::write(image, output, error);
}
