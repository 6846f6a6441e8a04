/*
 * Enlarges a picture's layers or makes new blank ones, once their cost has been put to a
 * MemoryBudget. Costs come from pictureBytes and growthBytes, where -1 stands for sizes that have
 * no valid byte count and is passed on to the budget as it is. Index 0 is the bottom layer and
 * starts white, the others transparent; growing and creating share that rule through blankLayer.
 */
#include "raster/layergrowth.h"

#include "raster/memorybudget.h"
#include "raster/rasterconstants.h"
#include "raster/whiteimage.h"
#include "raster/zeroedimage.h"

#include <QCoreApplication>
#include <QPainter>

#include <cstring>

namespace {

QString outOfMemory()
{
    return QCoreApplication::translate("LayerGrowth",
                                       "There is not enough memory for layers of that size.");
}

// A blank layer that costs no memory until painted: transparent on zeroed
// memory, or at the bottom white on the shared white block.
QImage blankLayer(int index, const QSize &size)
{
    return index == 0 ? WhiteImage::create(size, Raster::LayerFormat)
                      : ZeroedImage::create(size, Raster::LayerFormat);
}

// The one value every pixel of a blank layer holds.
quint32 blankPixel(int index)
{
    // Has to agree with blankLayer, because copyInto skips rows of this value and relies on the
    // new image holding it already.
    return index == 0 ? 0xffffffffu : 0u;
}

// Copies a layer into the top-left corner of a larger blank one. Rows that
// hold the blank layer's own value throughout are left out: their pages stay
// untouched.
void copyInto(QImage &grown, const QImage &layer, quint32 blank)
{
    if (layer.format() != grown.format()) {
        QPainter painter(&grown);
        // Source mode replaces pixels. Blended source-over, a transparent pixel of the bottom
        // layer would let the new white show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, layer);
        return;
    }
    const int width = layer.width(), height = layer.height();
    const size_t rowBytes = size_t(width) * 4;
    const qsizetype fromStride = layer.bytesPerLine(), toStride = grown.bytesPerLine();
    const uchar *const from = layer.constBits();
    uchar *const to = grown.bits();
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(from + y * fromStride);
        // Stays 0 only if each pixel equals blank: against white, a single pixel 0xfffffffe makes
        // it 1 and the row is copied.
        quint32 differs = 0;
        for (int x = 0; x < width; ++x)
            differs |= row[x] ^ blank;
        if (differs != 0)
            std::memcpy(to + y * toStride, row, rowBytes);
    }
}

} // namespace

QString LayerGrowth::maxSideReason(const QSize &size)
{
    return QCoreApplication::translate("LayerGrowth",
                                       "The picture would be %1 x %2 pixels; Nibora's layers "
                                       "have at most %3 pixels a side, the most a PNG file holds.")
            .arg(size.width())
            .arg(size.height())
            .arg(MaxSide);
}

qint64 LayerGrowth::pictureBytes(const QList<QSize> &sizes)
{
    // The result is the sum with the largest counted twice: 10, 30 and 20 bytes make 60 + 30 = 90.
    qint64 total = 0;
    qint64 largest = 0;
    for (const QSize &size : sizes) {
        const qint64 bytes = MemoryBudget::imageBytes(size, Raster::LayerFormat);
        if (bytes < 0)
            return -1;
        total += bytes;
        largest = qMax(largest, bytes);
    }
    return total + largest;
}

QList<QSize> LayerGrowth::sizesOf(const QList<QImage> &layers)
{
    QList<QSize> sizes;
    for (const QImage &layer : layers)
        sizes.append(layer.size());
    return sizes;
}

qint64 LayerGrowth::growthBytes(const QList<QSize> &current, const QList<QSize> &grown)
{
    if (pictureBytes(grown) < 0)
        return -1;
    // A layer that changes size counts with its full new bytes, not the difference, since grow
    // holds the old images while it makes the new ones. Going from 10 and 30 bytes to 10 and 50
    // gives 50 + 50 - 30 = 70.
    qint64 extra = 0;
    qint64 largest = 0, largestBefore = 0;
    for (int i = 0; i < grown.size(); ++i) {
        const qint64 bytes = MemoryBudget::imageBytes(grown.at(i), Raster::LayerFormat);
        if (grown.at(i) != current.value(i))
            extra += bytes;
        largest = qMax(largest, bytes);
        largestBefore = qMax(largestBefore,
                             MemoryBudget::imageBytes(current.value(i), Raster::LayerFormat));
    }
    return extra + largest - largestBefore;
}

bool LayerGrowth::grow(QList<QImage> &layers, const QList<QSize> &sizes, const MemoryBudget &budget,
                       QString *reason, const QList<bool> &blank)
{
    QList<QSize> grown;
    // No side shrinks: a layer of 100 x 80 with 60 x 200 asked for becomes 100 x 200. Past the end
    // of sizes, value gives an invalid size, which leaves the layer as it is.
    for (int i = 0; i < layers.size(); ++i)
        grown.append(layers.at(i).size().expandedTo(sizes.value(i)));
    const QList<QSize> current = sizesOf(layers);
    if (grown == current)
        return true;
    for (const QSize &size : std::as_const(grown)) {
        if (!fitsMaxSide(size)) {
            if (reason)
                *reason = maxSideReason(size);
            return false;
        }
    }
    if (!budget.allows(growthBytes(current, grown), reason))
        return false;

    QList<QImage> bigger;
    for (int i = 0; i < layers.size(); ++i) {
        const QImage &layer = layers.at(i); // read only: must not detach the list
        if (grown.at(i) == layer.size()) {
            bigger.append(QImage());
            continue;
        }
        QImage image = blankLayer(i, grown.at(i));
        if (image.isNull()) {
            if (reason)
                *reason = outOfMemory();
            return false; // what was made so far goes with bigger
        }
        // The pixels of a layer marked blank are not carried over, so the mark must be right. Past
        // the end of the list value gives false, and the layer is copied.
        if (!blank.value(i))
            copyInto(image, layer, blankPixel(i));
        bigger.append(std::move(image));
    }
    // Comes after the last step that can fail, so a false return leaves layers untouched.
    for (int i = 0; i < layers.size(); ++i) {
        if (!bigger.at(i).isNull())
            layers[i] = std::move(bigger[i]);
    }
    return true;
}

QList<QImage> LayerGrowth::blankLayers(int count, const QSize &size, const MemoryBudget &budget,
                                       qint64 bytesFreed, QString *reason)
{
    const qint64 needed = pictureBytes(QList<QSize>(count, size));
    // What the caller frees is taken off the need, down to zero: 160 needed and 100 freed ask for
    // 60. The -1 is kept apart, or qMax would turn it into a request for nothing.
    if (!budget.allows(needed < 0 ? -1 : qMax<qint64>(0, needed - bytesFreed), reason))
        return {};
    QList<QImage> blank;
    for (int i = 0; i < count; ++i) {
        QImage layer = blankLayer(i, size);
        if (layer.isNull()) {
            if (reason)
                *reason = outOfMemory();
            return {};
        }
        blank.append(std::move(layer));
    }
    return blank;
}
