#ifndef JOURNALRECORD_H
#define JOURNALRECORD_H

#include "journal/journalpicture.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

// One entry of the recovery journal: the picture's state after a finished
// step. A snapshot holds the whole picture and stands on its own; a step
// holds the pixels that changed (patches) on top of the state before it.
// Both carry every layer's size, opacity entry and the current layer, so that
// resizes and visibility come back with the pixels.
class JournalRecord
{
public:
    enum Kind : quint8 { Snapshot = 0, Step = 1 };

    struct Patch
    {
        int layer = 0;
        QPoint origin;
        QImage pixels; // JournalPicture::Format
    };

    // The largest layer side and layer area a record may describe.
    static constexpr int MaxSide = 32767;
    static constexpr qint64 MaxLayerPixels = qint64(1) << 28;
    // Whether a layer or patch of this size is within those bounds.
    static bool validSize(const QSize &size);

    // The whole picture: blank layers are left out, the others go whole.
    static JournalRecord snapshotOf(const JournalPicture &picture);

    // The compressed bytes the journal stores.
    QByteArray encode() const;
    // Reads bytes written by encode(); false where they do not describe a
    // sound record (sizes, layer numbers, patches outside their layer).
    static bool decode(const QByteArray &bytes, JournalRecord *record);

    // Brings picture to the state this record describes. A snapshot needs no
    // state before it; a step needs the one its predecessor left.
    void applyTo(JournalPicture &picture) const;

    Kind kind = Step;
    qint64 time = 0; // milliseconds since the epoch, UTC
    int currentLayer = 0;
    QList<qint32> layerOpacity;
    QList<QSize> layerSizes;
    QList<Patch> patches;
};

#endif // JOURNALRECORD_H
