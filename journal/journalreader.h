#ifndef JOURNALREADER_H
#define JOURNALREADER_H

#include "journal/journalpicture.h"

#include <QCoreApplication>
#include <QString>

// Reads a recovery journal back into the picture it describes: the state
// after the last record that can be trusted. A journal cut short (the program
// died mid-write) gives the state after its last complete record. A damaged
// one gives the state before the damage, or from the first whole-picture
// record after it, where there is one; its status says so, and which record
// was damaged. Only a regular file is read, a record at a time, and every
// picture a record describes is judged against the memory limit before it is
// allocated; no file makes the reader crash, loop or take more memory than
// the limit allows and a record's worth more.
class JournalReader
{
    Q_DECLARE_TR_FUNCTIONS(JournalReader)

public:
    enum Status {
        Complete, // every record read
        CutShort, // the last record was never finished; the ones before it were read
        Damaged,  // some records could not be trusted and were left out
        Empty,    // a journal with no record in it yet
        Unusable, // no record could be read (missing, unreadable, not a journal, damaged)
        NoMemory, // the picture does not fit in the memory limit: nothing was kept
    };

    // The largest journal read: the writer folds its steps into one record
    // once they outgrow the picture, whose record holds at most 4 GiB, so a
    // journal holds a few such records at most.
    static constexpr qint64 MaxJournalBytes = qint64(16) << 30;

    explicit JournalReader(const QString &fileName);

    // The memory the picture may take: the memory budget's limit unless set.
    void setMemoryLimit(qint64 bytes) { memoryLimit = bytes; }

    Status read();

    // After read(), unless Unusable, Empty or NoMemory: the picture after the
    // last trusted record.
    const JournalPicture &picture() const { return result; }
    Status status() const { return outcome; }
    int recordCount() const { return records; }
    // The first record (counted from 1) that could not be trusted; 0 for none.
    int damagedRecord() const { return firstDamaged; }
    // Why the journal is Unusable or NoMemory, for the user.
    QString errorString() const { return error; }

private:
    QString fileName;
    qint64 memoryLimit;
    JournalPicture result;
    Status outcome = Unusable;
    int records = 0;
    int firstDamaged = 0;
    QString error;
};

#endif // JOURNALREADER_H
