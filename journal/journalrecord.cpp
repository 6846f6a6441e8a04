/*
 * Turns records into compressed bytes and back, and applies them to a picture. encode() streams
 * the kind, time and current layer, then opacity and size for each layer, then the patches as raw
 * pixel rows, and compresses the whole. decode() reads the same fields in the same order and
 * checks them, so the two must change together. applyTo() sizes the layers, copies the patches in
 * and takes over the remaining state.
 */
#include "journal/journalrecord.h"

#include <QDataStream>
#include <QIODevice>
#include <QRect>
#include <QtEndian>

#include <cstring>

namespace {

// Both directions set this version, so the layout stays the same when the program runs with a
// newer Qt.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;
// Pixels are compressed for speed, not size: the journal is written while
// the user paints, and blank or flat areas shrink well at any level.
constexpr int CompressionLevel = 1;
// Deflate shrinks data at most 1032 to 1 (a run of 258 bytes in two bits);
// the few bytes more cover zlib's header and a short record.
constexpr qint64 MaxDeflateRatio = 1032;
constexpr qint64 DeflateSlackBytes = 64;

} // namespace

bool JournalRecord::validSize(const QSize &size)
{
    // Two sides in range can still make too large an area: 16384 by 16384 is exactly 1 << 28 and
    // passes, 32767 by 32767 does not.
    return size.width() >= 1 && size.height() >= 1 && size.width() <= MaxSide
            && size.height() <= MaxSide && qint64(size.width()) * size.height() <= MaxLayerPixels;
}

JournalRecord JournalRecord::snapshotOf(const JournalPicture &picture)
{
    JournalRecord record;
    record.kind = Snapshot;
    record.time = picture.time.toMSecsSinceEpoch();
    record.currentLayer = picture.currentLayer;
    record.layerOpacity = picture.layerOpacity;
    for (int i = 0; i < picture.layers.size(); ++i) {
        record.layerSizes.append(picture.layers[i].size());
        // QImage shares its data until written to, so no pixels are copied here. Blank layers are
        // still in the list; encode() drops them.
        record.patches.append({i, QPoint(0, 0), picture.layers[i]});
    }
    return record;
}

QByteArray JournalRecord::encode() const
{
    // Sized once: a buffer that grows while pixels stream in is moved again
    // and again.
    qint64 plainBytes = 1 + 8 + 4 + JournalPicture::LayerCount * 12 + 4;
    // A patch takes five 32-bit numbers and four bytes a pixel: one of 10 by 10 adds 420 bytes to
    // the fixed 77.
    for (const Patch &patch : patches)
        plainBytes += 20 + qint64(patch.pixels.width()) * patch.pixels.height() * 4;
    QByteArray plain;
    plain.reserve(plainBytes);
    QDataStream out(&plain, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << quint8(kind) << qint64(time) << qint32(currentLayer);
    for (int i = 0; i < JournalPicture::LayerCount; ++i) {
        // Missing entries are filled in, because decode() expects LayerCount of them and refuses a
        // size below 1 by 1.
        const QSize size = layerSizes.value(i, QSize(1, 1));
        out << qint32(layerOpacity.value(i, 255)) << qint32(size.width()) << qint32(size.height());
    }
    // A snapshot starts from blank layers, so a whole layer that is blank
    // need not be stored.
    QList<const Patch *> stored;
    for (const Patch &patch : patches) {
        const bool wholeLayer = patch.origin == QPoint(0, 0)
                && patch.pixels.size() == layerSizes.value(patch.layer);
        // In a step a blank patch has to stay, since it may erase what the layer held before.
        if (kind != Snapshot || !wholeLayer
            || !JournalPicture::isBlankLayer(patch.pixels, patch.layer))
            stored.append(&patch);
    }
    out << quint32(stored.size());
    for (const Patch *entry : stored) {
        const Patch &patch = *entry;
        const QImage pixels = patch.pixels.format() == JournalPicture::Format
                ? patch.pixels
                : patch.pixels.convertToFormat(JournalPicture::Format);
        out << qint32(patch.layer) << qint32(patch.origin.x()) << qint32(patch.origin.y())
            << qint32(pixels.width()) << qint32(pixels.height());
        // writeRawData() does no byte swapping, so pixels keep the machine's order while the
        // numbers around them are big-endian.
        const int rowBytes = pixels.width() * 4;
        for (int y = 0; y < pixels.height(); ++y)
            out.writeRawData(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    }
    return qCompress(plain, CompressionLevel);
}

bool JournalRecord::decode(const QByteArray &bytes, JournalRecord *record)
{
    // qCompress puts the inflated size first, in 32 bits. A size that these
    // compressed bytes cannot inflate to is damage, refused before any of it
    // is allocated.
    if (bytes.size() < 4)
        return false;
    const qint64 claimed = qFromBigEndian<quint32>(bytes.constData());
    // For 100 bytes the limit is 96 * 1032 + 64 = 99136; a larger claim is refused.
    if (claimed > (bytes.size() - 4) * MaxDeflateRatio + DeflateSlackBytes)
        return false;
    const QByteArray plain = qUncompress(bytes);
    // qUncompress() returns an empty array for data it cannot inflate.
    if (plain.isEmpty())
        return false;

    QDataStream in(plain);
    in.setVersion(StreamVersion);
    JournalRecord result;
    quint8 kind = 0;
    qint32 current = 0;
    qint64 time = 0;
    in >> kind >> time >> current;
    // Checked as a plain number, so that the cast below gives either Snapshot or Step.
    if (kind > Step || current < 0 || current >= JournalPicture::LayerCount)
        return false;
    result.kind = Kind(kind);
    result.time = time;
    result.currentLayer = current;
    for (int i = 0; i < JournalPicture::LayerCount; ++i) {
        qint32 opacity = 0, width = 0, height = 0;
        in >> opacity >> width >> height;
        const QSize size(width, height);
        // A stream that ends early reads as 0, which fails here as well.
        if (!validSize(size))
            return false;
        result.layerOpacity.append(opacity);
        result.layerSizes.append(size);
    }
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return false;
    // The count needs no limit of its own: nothing is reserved from it, and one that is too high
    // runs out of data and ends in a refusal.
    for (quint32 n = 0; n < count; ++n) {
        qint32 layer = 0, x = 0, y = 0, width = 0, height = 0;
        in >> layer >> x >> y >> width >> height;
        if (in.status() != QDataStream::Ok || layer < 0 || layer >= JournalPicture::LayerCount)
            return false;
        // In 64 bits: a corner far outside would overflow a QRect's edges.
        const QSize layerSize = result.layerSizes[layer];
        // A patch must lie wholly inside its layer: x = 90 with width 20 is refused in a layer 100
        // wide.
        if (!validSize(QSize(width, height)) || x < 0 || y < 0
            || qint64(x) + width > layerSize.width() || qint64(y) + height > layerSize.height())
            return false;
        QImage pixels(QSize(width, height), JournalPicture::Format);
        const int rowBytes = width * 4;
        for (int row = 0; row < height; ++row) {
            if (in.readRawData(reinterpret_cast<char *>(pixels.scanLine(row)), rowBytes) != rowBytes)
                return false;
        }
        result.patches.append({layer, QPoint(x, y), std::move(pixels)});
    }
    // Bytes left over mean that the layout was not the expected one. *record is written only after
    // this check, so a refusal leaves it untouched.
    if (!in.atEnd())
        return false;
    *record = std::move(result);
    return true;
}

void JournalRecord::applyTo(JournalPicture &picture) const
{
    // A step on a null picture also starts from blank layers, because the patches below index into
    // the list and need all of its layers there.
    if (kind == Snapshot || picture.isNull()) {
        picture.layers.clear();
        for (int i = 0; i < JournalPicture::LayerCount; ++i)
            picture.layers.append(JournalPicture::blankLayer(i, layerSizes.value(i, QSize(1, 1))));
    } else {
        // Resizing comes first, as the patches are placed by the new sizes.
        for (int i = 0; i < JournalPicture::LayerCount; ++i)
            picture.resizeLayer(i, layerSizes.value(i, QSize(1, 1)));
    }
    for (const Patch &patch : patches) {
        QImage &layer = picture.layers[patch.layer];
        // Clipping may cut the right and bottom edges. The copy starts at the patch's first pixel,
        // so it relies on an origin that is not negative, which decode() ensures.
        const QRect place = QRect(patch.origin, patch.pixels.size()) & layer.rect();
        const int rowBytes = place.width() * 4;
        for (int y = 0; y < place.height(); ++y) {
            // Rows are copied byte for byte at four bytes a pixel, so patch and layer must both be
            // in JournalPicture::Format.
            memcpy(layer.scanLine(place.top() + y) + place.left() * 4,
                   patch.pixels.constScanLine(y), size_t(rowBytes));
        }
    }
    picture.layerOpacity = layerOpacity;
    picture.currentLayer = currentLayer;
    picture.time = QDateTime::fromMSecsSinceEpoch(time, Qt::UTC);
}
