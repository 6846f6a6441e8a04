#ifndef JOURNALREADER_H
#define JOURNALREADER_H

#include "journal/journalpicture.h"

#include <QString>

// Reads a recovery journal back into the picture it describes: the state
// after the last record that can be trusted. A journal cut short (the program
// died mid-write) gives the state after its last complete record. A damaged
// one gives the state before the damage, or from the first whole-picture
// record after it, where there is one; its status says so.
class JournalReader
{
public:
    enum Status {
        Complete, // every record read
        CutShort, // the last record was never finished; the ones before it were read
        Damaged,  // some records could not be trusted and were left out
        Empty,    // a journal with no record in it yet
        Unusable, // no record could be read (missing, unreadable or not a journal)
    };

    explicit JournalReader(const QString &fileName) : fileName(fileName) { }

    Status read();

    // After read(), unless Unusable: the picture after the last trusted record.
    const JournalPicture &picture() const { return result; }
    Status status() const { return outcome; }
    int recordCount() const { return records; }

private:
    QString fileName;
    JournalPicture result;
    Status outcome = Unusable;
    int records = 0;
};

#endif // JOURNALREADER_H
