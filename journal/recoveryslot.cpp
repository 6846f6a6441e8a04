/*
 * Pairs each journal with a lock file of the same id, so that holding the lock means owning the
 * journal. create() locks a fresh id, and claimOrphans() tries the lock of every journal found and
 * keeps those it gets. Both go through lockFor(), and the lock is held until remove() or the
 * slot's destruction.
 */
#include "journal/recoveryslot.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

const QString JournalSuffix = QStringLiteral(".journal");
const QString LockSuffix = QStringLiteral(".lock");

} // namespace

RecoverySlot::RecoverySlot(const QString &id, std::unique_ptr<QLockFile> lock)
    : id(id), lock(std::move(lock))
{ }

RecoverySlot::~RecoverySlot() = default;

QString RecoverySlot::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
            + QStringLiteral("/recovery");
}

QString RecoverySlot::journalPath() const
{
    return folder() + QLatin1Char('/') + id + JournalSuffix;
}

std::unique_ptr<QLockFile> RecoverySlot::lockFor(const QString &id)
{
    auto lock = std::make_unique<QLockFile>(folder() + QLatin1Char('/') + id + LockSuffix);
    // Only a lock whose process is gone is stale, however long it was held.
    lock->setStaleLockTime(0);
    // Does not wait: a lock held by a running program gives nullptr at once, which claimOrphans()
    // takes as a journal to skip.
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

std::unique_ptr<RecoverySlot> RecoverySlot::create(QString *error)
{
    const QString where = folder();
    if (!QDir().mkpath(where) || !QFileInfo(where).isWritable()) {
        *error = tr("The folder %1 cannot be written.").arg(QDir::toNativeSeparators(where));
        return nullptr;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto lock = lockFor(id);
    if (!lock) {
        *error = tr("No lock file can be made in %1.").arg(QDir::toNativeSeparators(where));
        return nullptr;
    }
    return std::unique_ptr<RecoverySlot>(new RecoverySlot(id, std::move(lock)));
}

std::vector<std::unique_ptr<RecoverySlot>> RecoverySlot::claimOrphans()
{
    QDir dir(folder());
    std::vector<std::unique_ptr<RecoverySlot>> orphans;
    const QFileInfoList journals
            = dir.entryInfoList({QLatin1Char('*') + JournalSuffix}, QDir::Files, QDir::Time);
    for (const QFileInfo &journal : journals) {
        // Drops just the last suffix, so "abc.journal" gives "abc" and leads to "abc.lock", the
        // name its owner locked.
        const QString id = journal.completeBaseName();
        if (auto lock = lockFor(id))
            orphans.push_back(std::unique_ptr<RecoverySlot>(new RecoverySlot(id, std::move(lock))));
    }
    return orphans;
}

void RecoverySlot::remove()
{
    // Deleted while still locked: unlocked first, the journal could be claimed by another program
    // just before it vanishes.
    QFile::remove(journalPath());
    lock->unlock();
}
