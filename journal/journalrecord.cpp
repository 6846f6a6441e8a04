/*
 * Converts one journal record between its compressed bytes and the state and patches it holds, and
 * applies it to a picture. encode() checks the fields, totals the plain size, then sends the state
 * and each stored patch's head and rows through a JournalDeflater; decode() reads the same layout
 * back from a JournalInflater. Offsets and byte order are written out by hand on both sides, so
 * the two must change together. decode() judges sizes before it allocates images, and hands a
 * record over only when its stream has ended as claimed.
 */
#include "journal/journalrecord.h"

#include "journal/journaldeflater.h"
#include "journal/journalinflater.h"
#include "raster/layergrowth.h"
#include "raster/rasterconstants.h"

#include <QtEndian>

#include <limits>
#include <new>

namespace {

// The fields before the patches: kind, time, current layer, then each
// layer's opacity entry, width and height, then the patch count. Numbers are
// big-endian, as QDataStream wrote them.
constexpr qint64 StateBytes = 1 + 8 + 4 + JournalPicture::LayerCount * 12 + 4;
// A patch's layer, origin and size, before its rows.
constexpr qint64 PatchHeadBytes = 5 * 4;

void putInt(QByteArray &to, qint32 value)
{
    char bytes[4];
    qToBigEndian<qint32>(value, bytes);
    to.append(bytes, 4);
}

qint32 intAt(const char *from)
{
    return qFromBigEndian<qint32>(from);
}

} // namespace

bool JournalRecord::validSize(const QSize &size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= Raster::MaxSide
            && size.height() <= Raster::MaxSide;
}

// In 64 bits: a corner far outside would overflow a QRect's edges.
bool JournalRecord::validPatch(const QSize &layerSize, const QPoint &origin, const QSize &size)
{
    // A patch at x = 90 in a layer 100 wide may be 10 wide (90 + 10 = 100) but not 11.
    return validSize(size) && origin.x() >= 0 && origin.y() >= 0
            && qint64(origin.x()) + size.width() <= layerSize.width()
            && qint64(origin.y()) + size.height() <= layerSize.height();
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
        // The image is shared, not copied, so a snapshot takes little memory of its own.
        record.patches.append({i, QPoint(0, 0), picture.layers[i]});
    }
    return record;
}

QByteArray JournalRecord::encode(QString *error) const
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QByteArray();
    };
    if (currentLayer < 0 || currentLayer >= JournalPicture::LayerCount)
        return refuse(tr("its current layer %1 does not exist").arg(currentLayer));
    QList<QSize> sizes;
    for (int i = 0; i < JournalPicture::LayerCount; ++i) {
        // A missing entry counts as 1 x 1, here and in applyTo(), so both work with the same
        // sizes.
        const QSize size = layerSizes.value(i, QSize(1, 1));
        if (!validSize(size))
            return refuse(tr("a layer of %1 x %2 pixels is not one a picture can have")
                                  .arg(size.width())
                                  .arg(size.height()));
        sizes.append(size);
    }
    // A snapshot starts from blank layers, so a whole layer that is blank
    // need not be stored.
    QList<const Patch *> stored;
    // Has to come to exactly what is written below: with five layers and one 10 x 10 patch, 77 +
    // 20 + 400 = 497 bytes.
    qint64 plainBytes = StateBytes;
    for (const Patch &patch : patches) {
        if (patch.layer < 0 || patch.layer >= JournalPicture::LayerCount
            || !validPatch(sizes[patch.layer], patch.origin, patch.pixels.size()))
            return refuse(tr("some of its pixels lie outside their layer"));
        const bool wholeLayer
                = patch.origin == QPoint(0, 0) && patch.pixels.size() == sizes[patch.layer];
        // Not done for a Step, where a blank patch has to erase what the layer held.
        if (kind == Snapshot && wholeLayer
            && JournalPicture::isBlankLayer(patch.pixels, patch.layer))
            continue;
        stored.append(&patch);
        plainBytes += PatchHeadBytes + qint64(patch.pixels.width()) * patch.pixels.height() * 4;
    }
    if (plainBytes > JournalDeflater::MaxPlainBytes)
        return refuse(tr("it would hold %1 MiB of pixels, more than a journal record can")
                              .arg(plainBytes >> 20));

    try {
        JournalDeflater out(plainBytes);
        QByteArray state;
        state.append(char(kind));
        char time64[8];
        qToBigEndian<qint64>(time, time64);
        state.append(time64, 8);
        putInt(state, currentLayer);
        for (int i = 0; i < JournalPicture::LayerCount; ++i) {
            putInt(state, layerOpacity.value(i, 255));
            putInt(state, sizes[i].width());
            putInt(state, sizes[i].height());
        }
        putInt(state, qint32(stored.size()));
        out.write(state.constData(), state.size());
        for (const Patch *entry : std::as_const(stored)) {
            const Patch &patch = *entry;
            // Rows are written at 4 bytes a pixel in the journal's format, so an image in another
            // format is converted first.
            const QImage pixels = patch.pixels.format() == JournalPicture::Format
                    ? patch.pixels
                    : patch.pixels.convertToFormat(JournalPicture::Format);
            if (pixels.isNull())
                return refuse(tr("not enough memory"));
            QByteArray head;
            for (const qint32 field :
                 {qint32(patch.layer), qint32(patch.origin.x()), qint32(patch.origin.y()),
                  qint32(pixels.width()), qint32(pixels.height())})
                putInt(head, field);
            out.write(head.constData(), head.size());
            const qint64 rowBytes = qint64(pixels.width()) * 4;
            for (int y = 0; y < pixels.height(); ++y)
                out.write(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
        }
        QByteArray bytes = out.finish();
        if (bytes.isEmpty())
            return refuse(tr("it could not be compressed"));
        return bytes;
    } catch (const std::bad_alloc &) {
        return refuse(tr("not enough memory"));
    }
}

// Gives Damaged for bytes that break a rule and NoMemory for a picture over memoryLimit. *record
// is written only on Decoded, *neededBytes only on NoMemory.
JournalRecord::DecodeResult JournalRecord::decode(JournalInflater &in, qint64 compressedBytes,
                                                  qint64 memoryLimit, JournalRecord *record,
                                                  qint64 *neededBytes)
{
    if (!in.begin(compressedBytes))
        return Damaged;
    char state[StateBytes];
    if (!in.read(state, StateBytes))
        return Damaged;
    // Unsigned, so a byte above 127 is refused by the comparison with Step and does not turn
    // negative.
    const quint8 kind = quint8(state[0]);
    const qint64 time = qFromBigEndian<qint64>(state + 1);
    const qint32 current = intAt(state + 9);
    if (kind > Step || current < 0 || current >= JournalPicture::LayerCount)
        return Damaged;
    JournalRecord result;
    result.kind = Kind(kind);
    result.time = time;
    result.currentLayer = current;
    for (int i = 0; i < JournalPicture::LayerCount; ++i) {
        // Kind, time and current layer take 13 bytes, then each layer 12: layer 2 starts at 37,
        // with its width at 41 and its height at 45.
        const char *layer = state + 13 + i * 12;
        const QSize size(intAt(layer + 4), intAt(layer + 8));
        if (!validSize(size))
            return Damaged;
        result.layerOpacity.append(intAt(layer));
        result.layerSizes.append(size);
    }
    // The layers first: the picture must fit before any of its pixels is read.
    const qint64 layerBytes = LayerGrowth::pictureBytes(result.layerSizes);
    qint64 needed = layerBytes;
    // needed is taken by reference: it is the total up to the point of refusal, so patches after
    // that are not in it.
    const auto tooLarge = [&] {
        if (neededBytes)
            *neededBytes = needed;
        return NoMemory;
    };
    if (layerBytes < 0)
        return Damaged;
    if (needed > memoryLimit)
        return tooLarge();

    // Unsigned, so a negative count becomes a huge one and fails the next check. With 240 bytes
    // remaining, at most 240 / 24 = 10 patches pass.
    const quint32 count = quint32(intAt(state + StateBytes - 4));
    // Each patch takes its head and a pixel at least.
    if (qint64(count) * (PatchHeadBytes + 4) > in.remaining())
        return Damaged;
    // A second whole-layer patch is held beside the first until both are applied, so only one per
    // layer goes without being added to needed.
    bool wholeLayerRead[JournalPicture::LayerCount] = {};
    for (quint32 n = 0; n < count; ++n) {
        char head[PatchHeadBytes];
        if (!in.read(head, PatchHeadBytes))
            return Damaged;
        const qint32 layer = intAt(head);
        if (layer < 0 || layer >= JournalPicture::LayerCount)
            return Damaged;
        const QPoint origin(intAt(head + 4), intAt(head + 8));
        const QSize size(intAt(head + 12), intAt(head + 16));
        const QSize layerSize = result.layerSizes[layer];
        if (!validPatch(layerSize, origin, size))
            return Damaged;
        const qint64 rowBytes = qint64(size.width()) * 4;
        const qint64 bytes = rowBytes * size.height();
        // Checked before the image is made, so that no memory is taken for pixels the claimed size
        // has no room for.
        if (bytes > in.remaining())
            return Damaged;
        // The first patch that is its whole layer becomes the layer; any
        // other is memory beside the layers.
        if (origin != QPoint(0, 0) || size != layerSize || wholeLayerRead[layer])
            needed += bytes;
        else
            wholeLayerRead[layer] = true;
        if (needed > memoryLimit)
            return tooLarge();
        QImage pixels(size, JournalPicture::Format);
        if (pixels.isNull())
            return tooLarge();
        for (int row = 0; row < size.height(); ++row) {
            if (!in.read(reinterpret_cast<char *>(pixels.scanLine(row)), rowBytes))
                return Damaged;
        }
        result.patches.append({layer, origin, std::move(pixels)});
    }
    // Also fails where claimed bytes are left over after the last patch; *record is untouched
    // until this has passed.
    if (!in.finish())
        return Damaged;
    *record = std::move(result);
    return Decoded;
}

// No memory limit applies here, and damage and lack of memory both come back as false.
bool JournalRecord::decode(const QByteArray &bytes, JournalRecord *record)
{
    JournalInflater in(bytes);
    return decode(in, bytes.size(), std::numeric_limits<qint64>::max(), record) == Decoded;
}

// False where a layer's memory cannot be had. The picture may then be partly changed, so the
// caller has to drop it, as JournalReader does.
bool JournalRecord::applyTo(JournalPicture &picture) const
{
    // A Step on a null picture starts from blank layers too; JournalReader turns such a step down
    // before it gets here.
    if (kind == Snapshot || picture.isNull()) {
        // The old layers go first, so that the two pictures are never held together.
        picture = JournalPicture();
        for (int i = 0; i < JournalPicture::LayerCount; ++i) {
            const QSize size = layerSizes.value(i, QSize(1, 1));
            picture.layers.append(JournalPicture::blankLayer(i, size));
            // An empty entry for each layer keeps drawn as long as layers; without it fillDrawn()
            // would mark the whole blank layer as drawn.
            picture.drawn.append(QRect());
            if (picture.layers.last().isNull())
                return false;
        }
    } else {
        // Comes before the patches, whose places are relative to the new sizes and would be
        // clipped to the old ones.
        for (int i = 0; i < JournalPicture::LayerCount; ++i) {
            if (!picture.resizeLayer(i, layerSizes.value(i, QSize(1, 1))))
                return false;
        }
    }
    for (const Patch &patch : patches) {
        // decode() has refused other layer numbers, but a record built in memory comes here
        // unchecked. Patches go on in order, so a later one covers an earlier one.
        if (patch.layer >= 0 && patch.layer < JournalPicture::LayerCount)
            picture.paste(patch.layer, patch.origin, patch.pixels);
    }
    picture.layerOpacity = layerOpacity;
    picture.currentLayer = currentLayer;
    picture.time = QDateTime::fromMSecsSinceEpoch(time, Qt::UTC);
    return true;
}
