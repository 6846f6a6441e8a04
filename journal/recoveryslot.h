#ifndef RECOVERYSLOT_H
#define RECOVERYSLOT_H

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

// One running program's place in the recovery folder: its journal,
// <id>.journal, guarded by the lock file <id>.lock, which the program holds
// as long as it runs. The lock is taken before the journal exists, so no
// other program ever sees a journal whose owner is still starting; a lock
// whose process is gone (a crash, a kill, a power cut) can be taken over.
class RecoverySlot
{
    Q_DECLARE_TR_FUNCTIONS(RecoverySlot)

public:
    ~RecoverySlot();

    // The folder: "recovery" in the application's local data location.
    static QString folder();

    // A new slot of this program's own; nullptr, with *error, where the
    // folder cannot be written.
    static std::unique_ptr<RecoverySlot> create(QString *error);
    // The slots whose programs are gone, newest journal first, each locked
    // now by this program. Slots of programs still running are left alone.
    static std::vector<std::unique_ptr<RecoverySlot>> claimOrphans();

    QString journalPath() const;
    // Deletes the journal and gives the slot up.
    void remove();

private:
    RecoverySlot(const QString &id, std::unique_ptr<QLockFile> lock);
    static std::unique_ptr<QLockFile> lockFor(const QString &id);

    QString id;
    std::unique_ptr<QLockFile> lock;
};

#endif // RECOVERYSLOT_H
