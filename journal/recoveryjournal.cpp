/*
 * Turns the document's state into journal records and hands them to a writer thread that stores
 * them in the slot's file. start() takes a slot, creates the writer and queues a snapshot first,
 * because the writer accepts steps only on top of one; recordStep() then queues the pixels each
 * step changed. The writer pointer doubles as the on/off state: while it is null, the record calls
 * return without doing anything. A missing slot and a failed write both end in stop().
 */
#include "journal/recoveryjournal.h"

#include "document/picturedocument.h"
#include "journal/journalrecord.h"
#include "journal/journalwriter.h"
#include "journal/recoveryslot.h"

#include <QDateTime>
#include <QSet>

RecoveryJournal::RecoveryJournal(const PictureDocument *document, QObject *parent)
    : QObject(parent), document(document)
{ }

RecoveryJournal::~RecoveryJournal()
{
    // The slot member is destroyed before QObject deletes the child writer, so the thread has to
    // end here, while the slot is still held.
    if (writer)
        writer->finish();
}

QString RecoveryJournal::journalPath() const
{
    return slot ? slot->journalPath() : QString();
}

void RecoveryJournal::start()
{
    start(nullptr);
}

void RecoveryJournal::start(std::unique_ptr<RecoverySlot> adopted)
{
    if (writer)
        return;
    QString error;
    slot = adopted ? std::move(adopted) : RecoverySlot::create(&error);
    if (!slot) {
        stop(error);
        return;
    }
    writer = new JournalWriter(slot->journalPath(), this);
    // The signal is emitted on the writer's thread; with this as context, stop() runs queued on
    // this object's own thread.
    connect(writer, &JournalWriter::failed, this, [this](const QString &reason) {
        stop(tr("The recovery journal %1 cannot be written: %2.").arg(journalPath(), reason));
    });
    recordPicture();
}

static JournalRecord recordOfState(const PictureDocument &document, JournalRecord::Kind kind)
{
    JournalRecord record;
    record.kind = kind;
    record.time = QDateTime::currentMSecsSinceEpoch();
    record.currentLayer = document.currentLayerIndex();
    record.layerOpacity = document.layerOpacity();
    for (const QImage &layer : document.layers())
        record.layerSizes.append(layer.size());
    return record;
}

void RecoveryJournal::recordStep(const QList<QRegion> &changed, const QList<bool> &wholeLayer)
{
    if (!writer)
        return;
    JournalRecord record = recordOfState(*document, JournalRecord::Step);
    const QList<QImage> &layers = document->layers();
    for (int i = 0; i < layers.size(); ++i) {
        const QImage &layer = layers[i];
        // A list shorter than the layers yields an empty region or false, which means unchanged.
        const QRegion region = changed.value(i);
        if (region.isEmpty() && !wholeLayer.value(i))
            continue;
        if (wholeLayer.value(i) || QRegion(layer.rect()).subtracted(region).isEmpty()) {
            // A whole layer (a load, a sheet) goes shared, as in recordPicture().
            record.patches.append({i, QPoint(0, 0), layer});
            continue;
        }
        // Rectangles of one region can share a tile; the set copies it once.
        QSet<QPoint> tiles;
        for (const QRect &rect : region) {
            const QRect area = rect & layer.rect();
            if (area.isEmpty())
                continue;
            // bottom() and right() are inclusive: with tiles of 64, columns 60 to 130 touch tiles
            // 0, 1 and 2.
            for (int ty = area.top() / TileSize; ty <= area.bottom() / TileSize; ++ty) {
                for (int tx = area.left() / TileSize; tx <= area.right() / TileSize; ++tx)
                    tiles.insert(QPoint(tx, ty));
            }
        }
        for (const QPoint &tile : tiles) {
            // Edge tiles are cut to the layer, since a patch reaching outside it is read back as
            // damage.
            const QRect place = QRect(tile * TileSize, QSize(TileSize, TileSize)) & layer.rect();
            record.patches.append({i, place.topLeft(), layer.copy(place)});
        }
    }
    writer->append(std::move(record));
}

// The layers go as shared copies: the writer only reads them, and a layer
// the pen changes meanwhile is copied once, as any shared image is.
void RecoveryJournal::recordPicture()
{
    if (!writer)
        return;
    JournalRecord record = recordOfState(*document, JournalRecord::Snapshot);
    const QList<QImage> &layers = document->layers();
    for (int i = 0; i < layers.size(); ++i)
        record.patches.append({i, QPoint(0, 0), layers[i]});
    writer->append(std::move(record));
}

void RecoveryJournal::discard()
{
    if (writer) {
        // The thread must end before the slot is removed, or a queued snapshot could create the
        // journal again.
        writer->finish();
        delete writer;
        writer = nullptr;
    }
    if (slot) {
        slot->remove();
        slot.reset();
    }
}

void RecoveryJournal::stop(const QString &reason)
{
    if (writer) {
        // The slot is kept, so discard() can still remove the journal later.
        writer->deleteLater();
        writer = nullptr;
    }
    if (!toldUnavailable) {
        toldUnavailable = true;
        emit unavailable(reason);
    }
}
