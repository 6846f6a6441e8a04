#include "journal/journalreader.h"

#include "journal/journalframe.h"
#include "journal/journalrecord.h"

#include <QFile>

JournalReader::Status JournalReader::read()
{
    result = JournalPicture();
    records = 0;
    outcome = Unusable;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return outcome;
    const QByteArray bytes = file.readAll();
    // The program died before its first record was out, or with nothing but
    // blank layers: there is nothing to restore.
    if (bytes.size() <= JournalFrame::fileHeader().size()
        && JournalFrame::fileHeader().startsWith(bytes))
        return outcome = Empty;
    if (!JournalFrame::hasFileHeader(bytes))
        return outcome;

    bool damaged = false;
    bool cutShort = false;
    qint64 offset = JournalFrame::fileHeader().size();
    // After damage the state is lost until a record that holds the whole
    // picture: steps before one cannot be placed on a state that is known.
    bool waitingForSnapshot = false;
    JournalPicture trusted;
    int trustedRecords = 0;
    for (;;) {
        QByteArray payload;
        const JournalFrame::Result frame = JournalFrame::next(bytes, &offset, &payload);
        if (frame == JournalFrame::End)
            break;
        if (frame == JournalFrame::CutShort) {
            cutShort = true;
            break;
        }
        JournalRecord record;
        if (frame == JournalFrame::Read && JournalRecord::decode(payload, &record)) {
            if (waitingForSnapshot && record.kind != JournalRecord::Snapshot)
                continue;
            if (record.kind == JournalRecord::Step && trusted.isNull()) {
                // A step with nothing under it: the journal lost its start.
                damaged = true;
                continue;
            }
            waitingForSnapshot = false;
            record.applyTo(trusted);
            ++trustedRecords;
            continue;
        }
        damaged = true;
        if (!trusted.isNull()) {
            result = trusted;
            records = trustedRecords;
        }
        waitingForSnapshot = true;
        const qint64 resume = JournalFrame::findNext(bytes, offset);
        if (resume < 0)
            break;
        offset = resume;
    }
    if (!waitingForSnapshot && !trusted.isNull()) {
        result = trusted;
        records = trustedRecords;
    }
    if (result.isNull())
        outcome = Unusable;
    else
        outcome = damaged ? Damaged : cutShort ? CutShort : Complete;
    return outcome;
}
