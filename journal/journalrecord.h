#ifndef JOURNALRECORD_H
#define JOURNALRECORD_H

#include "journal/journalpicture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

class JournalInflater;

// One entry of the recovery journal: the picture's state after a finished
// step. A snapshot holds the whole picture and stands on its own; a step
// holds the pixels that changed (patches) on top of the state before it.
// Both carry every layer's size, opacity entry and the current layer, so that
// resizes and visibility come back with the pixels. A record holds any
// picture the layers can: the bounds are the layers' own.
class JournalRecord
{
    Q_DECLARE_TR_FUNCTIONS(JournalRecord)

public:
    enum Kind : quint8 { Snapshot = 0, Step = 1 };

    struct Patch
    {
        int layer = 0;
        QPoint origin;
        QImage pixels; // JournalPicture::Format
    };

    // Whether a layer or patch of this size is one a layer can have.
    static bool validSize(const QSize &size);
    // Whether a patch of size at origin lies within a layer of layerSize.
    static bool validPatch(const QSize &layerSize, const QPoint &origin, const QSize &size);

    // The whole picture: blank layers are left out, the others go whole.
    static JournalRecord snapshotOf(const JournalPicture &picture);

    // The compressed bytes the journal stores; empty, with the reason in
    // *error, where this record cannot be stored (more than a record can
    // hold, a size no layer has, not enough memory).
    QByteArray encode(QString *error = nullptr) const;

    enum DecodeResult {
        Decoded,
        Damaged,  // the bytes describe no sound record
        NoMemory, // sound so far, but the picture would not fit in memoryLimit bytes
    };
    // Reads a record written by encode() from in, a piece at a time. The
    // picture the record describes, and its pixels, are judged against
    // memoryLimit before anything is allocated; *neededBytes tells what the
    // picture would take. Sizes, layer numbers and patches outside their
    // layer are damage.
    static DecodeResult decode(JournalInflater &in, qint64 compressedBytes, qint64 memoryLimit,
                               JournalRecord *record, qint64 *neededBytes = nullptr);
    // The same over bytes in memory, without a memory limit; false unless decoded.
    static bool decode(const QByteArray &bytes, JournalRecord *record);

    // Brings picture to the state this record describes. A snapshot needs no
    // state before it; a step needs the one its predecessor left. False
    // where the memory for it cannot be had: then the picture is unusable.
    bool applyTo(JournalPicture &picture) const;

    Kind kind = Step;
    qint64 time = 0; // milliseconds since the epoch, UTC
    int currentLayer = 0;
    QList<qint32> layerOpacity;
    QList<QSize> layerSizes;
    QList<Patch> patches;
};

#endif // JOURNALRECORD_H
