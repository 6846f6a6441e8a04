#ifndef JOURNALWRITER_H
#define JOURNALWRITER_H

#include "journal/journalrecord.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <memory>

class QFile;

// Writes journal records on a thread of its own, so that whoever hands them
// over never waits for the disk. Records queued while it writes go out
// together: appended, flushed and synced to the disk with one fsync. A
// snapshot starts the file anew (written beside it, synced, then renamed over
// it), and once the steps after the last snapshot outgrow it the writer
// rewrites the journal as one snapshot, so the file stays short. A record
// is on the disk well within a second of its handing over: the writer
// gathers records for a fifth of a second, then writes and syncs them. The first
// failure is reported once; nothing is written after it.
class JournalWriter : public QThread
{
    Q_OBJECT

public:
    // Steps may add up to this many bytes (or the last snapshot's size, if
    // larger) before the journal is folded into a snapshot.
    static constexpr qint64 DefaultFoldBytes = qint64(16) << 20;
    // How long the writer waits for more records after the first of a batch.
    static constexpr int GatherMilliseconds = 200;
    // The writer thread's nice level (Linux gives each thread its own).
    static constexpr int WriterNiceness = 10;

    explicit JournalWriter(const QString &fileName, QObject *parent = nullptr);
    // Writes what is queued, then ends the thread.
    ~JournalWriter() override;

    // Queues a record and returns at once. The first record must be a snapshot.
    void append(JournalRecord record);
    // Writes what is queued and ends the thread; returns once it has.
    void finish();
    void setFoldBytes(qint64 bytes) { foldBytes = bytes; }

signals:
    // Every record up to the count-th appended is on the disk.
    void written(int count);
    // Writing failed; the reason is for the user.
    void failed(const QString &reason);

protected:
    void run() override;

private:
    bool writeBatch(QList<JournalRecord> &batch);
    bool encode(const JournalRecord &record, QByteArray *payload);
    bool replaceWith(const QByteArray &payload);
    bool syncAppended();
    bool fold();
    bool fail(const QString &reason);

    const QString fileName;
    qint64 foldBytes = DefaultFoldBytes;

    QMutex mutex;
    QWaitCondition wake;
    QList<JournalRecord> queue; // guarded by mutex
    int queued = 0;             // guarded by mutex
    bool stopping = false;      // guarded by mutex

    // Used on the writer's thread only.
    std::unique_ptr<QFile> file;
    qint64 snapshotBytes = 0;
    qint64 stepBytes = 0;
    bool broken = false;
};

#endif // JOURNALWRITER_H
