#include "journal/journalwriter.h"

#include "journal/journalframe.h"
#include "journal/journalreader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A rename is on the disk only once its folder is.
bool syncFolder(const QString &fileName)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

JournalWriter::JournalWriter(const QString &fileName, QObject *parent)
    : QThread(parent), fileName(fileName)
{ }

JournalWriter::~JournalWriter()
{
    finish();
}

void JournalWriter::append(JournalRecord record)
{
    bool first = false;
    {
        QMutexLocker locker(&mutex);
        if (stopping)
            return;
        first = queue.isEmpty();
        queue.append(std::move(record));
        ++queued;
    }
    // The writer gathers what comes after the first record by itself.
    if (first)
        wake.wakeOne();
    if (!isRunning() && !isFinished())
        start();
}

void JournalWriter::finish()
{
    {
        QMutexLocker locker(&mutex);
        stopping = true;
    }
    wake.wakeOne();
    wait();
}

void JournalWriter::run()
{
    // Below the GUI thread, so the pen goes first, but never starved: a
    // thread of its own nice level, not an idle-time one.
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), WriterNiceness);
    for (;;) {
        QList<JournalRecord> batch;
        int count = 0;
        bool last = false;
        {
            QMutexLocker locker(&mutex);
            while (queue.isEmpty() && !stopping)
                wake.wait(&mutex);
            // Steps that follow each other quickly go out together, with one
            // sync; the first of them still reaches the disk in time.
            const QDeadlineTimer gathered(GatherMilliseconds);
            while (!stopping && !gathered.hasExpired())
                wake.wait(&mutex, gathered);
            batch.swap(queue);
            count = queued;
            last = stopping && batch.isEmpty();
        }
        if (last)
            break;
        if (!broken && writeBatch(batch))
            emit written(count);
    }
    file.reset();
}

bool JournalWriter::writeBatch(QList<JournalRecord> &batch)
{
    // What comes before the batch's last snapshot is overwritten by it.
    qsizetype first = 0;
    for (qsizetype i = batch.size() - 1; i >= 0; --i) {
        if (batch[i].kind == JournalRecord::Snapshot) {
            first = i;
            break;
        }
    }
    if (!file && batch[first].kind != JournalRecord::Snapshot)
        return fail(tr("the journal has no start"));

    bool appended = false;
    for (qsizetype i = first; i < batch.size(); ++i) {
        const bool snapshot = batch[i].kind == JournalRecord::Snapshot;
        QByteArray payload;
        const bool encoded = encode(batch[i], &payload);
        batch[i] = JournalRecord(); // its pixels are no longer needed
        if (!encoded)
            return false;
        const qint64 frameBytes = JournalFrame::HeaderBytes + payload.size();
        if (snapshot) {
            if (!replaceWith(payload))
                return false;
            snapshotBytes = frameBytes;
            stepBytes = 0;
            continue;
        }
        // Header and payload go as they are, without joining them into a
        // copy; the batch is synced once, after its last frame.
        if (file->write(JournalFrame::header(payload)) != JournalFrame::HeaderBytes
            || file->write(payload) != payload.size())
            return fail(file->errorString());
        appended = true;
        stepBytes += frameBytes;
    }
    if (appended && !syncAppended())
        return false;
    if (stepBytes > qMax(foldBytes, snapshotBytes))
        return fold();
    return true;
}

// The new journal is complete on the disk before it replaces the old one, so
// a kill at any moment leaves one whole journal or the other.
bool JournalWriter::replaceWith(const QByteArray &payload)
{
    file.reset();
    QSaveFile replacement(fileName);
    if (!replacement.open(QIODevice::WriteOnly))
        return fail(replacement.errorString());
    const QByteArray header = JournalFrame::fileHeader() + JournalFrame::header(payload);
    if (replacement.write(header) != header.size() || replacement.write(payload) != payload.size()) {
        const QString reason = replacement.errorString();
        replacement.cancelWriting();
        return fail(reason);
    }
    if (!replacement.commit())
        return fail(replacement.errorString());
    if (!syncFolder(fileName))
        return fail(tr("its folder could not be synced to the disk"));
    file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString reason = file->errorString();
        file.reset();
        return fail(reason);
    }
    return true;
}

// A record that cannot be encoded, or is too large for a frame, fails the
// journal: it is never counted as written.
bool JournalWriter::encode(const JournalRecord &record, QByteArray *payload)
{
    QString reason;
    *payload = record.encode(&reason);
    if (payload->isEmpty())
        return fail(tr("a record cannot be written: %1").arg(reason));
    if (payload->size() > JournalFrame::MaxPayloadBytes)
        return fail(tr("a record of %1 MiB is more than the journal can hold")
                            .arg(payload->size() >> 20));
    return true;
}

bool JournalWriter::syncAppended()
{
    if (!file->flush())
        return fail(file->errorString());
    if (::fsync(file->handle()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    return true;
}

// Reads the journal back and writes it again as one snapshot of its end.
bool JournalWriter::fold()
{
    JournalReader reader(fileName);
    if (reader.read() != JournalReader::Complete)
        return fail(
                reader.errorString().isEmpty()
                        ? tr("the journal could not be read back")
                        : tr("the journal could not be read back: %1").arg(reader.errorString()));
    QByteArray payload;
    if (!encode(JournalRecord::snapshotOf(reader.picture()), &payload) || !replaceWith(payload))
        return false;
    snapshotBytes = JournalFrame::HeaderBytes + payload.size();
    stepBytes = 0;
    return true;
}

bool JournalWriter::fail(const QString &reason)
{
    broken = true;
    file.reset();
    emit failed(reason);
    return false;
}
