#ifndef RECOVERYJOURNAL_H
#define RECOVERYJOURNAL_H

#include "raster/rasterconstants.h"
#include <QList>
#include <QObject>
#include <QRegion>
#include <QString>

#include <memory>

class JournalWriter;
class RecoverySlot;
class PictureDocument;

// Keeps the picture (a document) in a recovery journal while the program runs:
// after every finished step the pixels it changed, with every layer's size,
// visibility and the current layer, go to the journal's writer thread. The
// copies taken here are of the changed tiles only, so the pen never waits
// for more than a copy of what the step touched.
class RecoveryJournal : public QObject
{
    Q_OBJECT

public:
    static constexpr int TileSize = Raster::TileSize;

    explicit RecoveryJournal(const PictureDocument *document, QObject *parent = nullptr);
    // Writes what is queued. The slot stays on the disk for the next start,
    // unless discard() gave it up.
    ~RecoveryJournal() override;

    // Starts journalling into a new slot, or into slot, with the whole
    // picture as it is now.
    void start();
    void start(std::unique_ptr<RecoverySlot> slot);
    // A step finished that changed these layer regions (one entry per layer,
    // in layer coordinates), and all of each layer whose wholeLayer entry is
    // true, whatever its size.
    void recordStep(const QList<QRegion> &changed, const QList<bool> &wholeLayer = {});
    // The whole picture changed (an open of a picture, a restore).
    void recordPicture();
    // The picture is safe elsewhere or was given up: the journal goes.
    void discard();

    bool isWriting() const { return writer != nullptr; }
    JournalWriter *journalWriter() const { return writer; }
    QString journalPath() const;

signals:
    // The journal cannot be written; emitted once, painting goes on.
    void unavailable(const QString &reason);

private:
    void stop(const QString &reason);

    const PictureDocument *document;
    std::unique_ptr<RecoverySlot> slot;
    JournalWriter *writer = nullptr; // a child of this
    bool toldUnavailable = false;
};

#endif // RECOVERYJOURNAL_H
