/*
 * Replays a journal's records onto one picture and reports how far they could be relied on. read()
 * checks the file and its header, then takes a frame at a time from JournalFrame::next(), inflates
 * and decodes it, and applies it to trusted. At damage the state in trusted moves to result, and a
 * Snapshot is awaited that would replace it. Running out of memory drops whatever was kept so far.
 */
#include "journal/journalreader.h"

#include "journal/journalfile.h"
#include "journal/journalframe.h"
#include "journal/journalinflater.h"
#include "journal/journalrecord.h"
#include "raster/memorybudget.h"

#include <cmath>
#include <new>

namespace {

// The need is rounded up, so that one byte over a limit of 100 MiB reads as 101 against 100, not
// as 100 against 100.
QString notEnoughMemory(qint64 needed, qint64 limit)
{
    constexpr double MiB = 1024.0 * 1024.0;
    if (needed <= 0)
        return JournalReader::tr("there is not enough memory for it");
    return JournalReader::tr("there is not enough memory for it: the picture needs %1 MiB, "
                             "and Nibora's limit for the picture is %2 MiB")
            .arg(std::ceil(double(needed) / MiB), 0, 'f', 0)
            .arg(double(limit) / MiB, 0, 'f', 0);
}

} // namespace

JournalReader::JournalReader(const QString &fileName)
    : fileName(fileName), memoryLimit(MemoryBudget::defaultLimit())
{ }

JournalReader::Status JournalReader::read()
{
    result = JournalPicture();
    records = 0;
    firstDamaged = 0;
    error.clear();
    // This is what the early returns below report; resetting the fields first lets one reader be
    // used again.
    outcome = Unusable;

    JournalFile file(fileName);
    if (!file.open()) {
        error = file.errorString();
        return outcome;
    }
    if (file.size() > MaxJournalBytes) {
        error = tr("it is %1 GiB, far more than a recovery journal holds").arg(file.size() >> 30);
        return outcome;
    }
    const QByteArray header = JournalFrame::fileHeader();
    QByteArray start(header.size(), Qt::Uninitialized);
    const qint64 got = file.read(0, start.data(), header.size());
    if (got < 0) {
        error = file.errorString();
        return outcome;
    }
    // A file shorter than the header leaves only the bytes it has, so one that holds just NIB
    // still matches the header's start and counts as Empty.
    start.truncate(got);
    // The program died before its first record was out: there is nothing to
    // restore.
    if (file.size() <= header.size() && header.startsWith(start))
        return outcome = Empty;
    if (!JournalFrame::hasFileHeader(start)) {
        error = tr("it is not a recovery journal");
        return outcome;
    }

    try {
        bool cutShort = false;
        qint64 offset = header.size();
        // After damage the state is lost until a record that holds the whole
        // picture: steps before one cannot be placed on a state that is known.
        bool waitingForSnapshot = false;
        JournalPicture trusted;
        int trustedRecords = 0;
        int frames = 0;
        const auto damaged = [&] {
            if (firstDamaged == 0)
                firstDamaged = frames;
        };
        for (;;) {
            JournalFrame::Span payload;
            const JournalFrame::Result frame = JournalFrame::next(file, &offset, &payload);
            if (frame == JournalFrame::End)
                break;
            if (frame == JournalFrame::CutShort) {
                // Not counted in frames and not damage: the records before it give the status
                // CutShort, unless damage was met earlier.
                cutShort = true;
                break;
            }
            ++frames;
            if (frame == JournalFrame::Unreadable) {
                // The state applied before a read error is still kept after the loop, with the
                // status Damaged.
                damaged();
                error = file.errorString();
                break;
            }
            JournalRecord record;
            JournalRecord::DecodeResult decoded = JournalRecord::Damaged;
            qint64 needed = 0;
            if (frame == JournalFrame::Read) {
                qint64 at = payload.offset;
                const qint64 end = payload.offset + payload.length;
                // Stops at the payload's end, so that the inflater gets 0 there and not the next
                // frame's bytes.
                JournalInflater in([&file, &at, end](char *to, qint64 max) {
                    const qint64 count = file.read(at, to, qMin(max, end - at));
                    if (count > 0)
                        at += count;
                    return count;
                });
                decoded = JournalRecord::decode(in, payload.length, memoryLimit, &record, &needed);
            }
            if (decoded == JournalRecord::NoMemory) {
                result = JournalPicture();
                records = 0;
                error = notEnoughMemory(needed, memoryLimit);
                return outcome = NoMemory;
            }
            if (decoded == JournalRecord::Decoded) {
                // Steps between the damage and the next snapshot are passed over and not counted
                // in records.
                if (waitingForSnapshot && record.kind != JournalRecord::Snapshot)
                    continue;
                if (record.kind == JournalRecord::Step && trusted.isNull()) {
                    // A step with nothing under it: the journal lost its start.
                    damaged();
                    continue;
                }
                if (waitingForSnapshot) // the picture from before the damage is replaced
                    result = JournalPicture();
                waitingForSnapshot = false;
                // A failed applyTo() may leave trusted half changed, so nothing of it is kept.
                if (!record.applyTo(trusted)) {
                    result = JournalPicture();
                    records = 0;
                    error = notEnoughMemory(0, memoryLimit);
                    return outcome = NoMemory;
                }
                // Counted anew after damage: with records 1 to 3 sound, 4 failing its checksum, 5
                // a step, 6 a snapshot and 7 a step, recordCount() is 2 and damagedRecord() is 4.
                ++trustedRecords;
                continue;
            }
            damaged();
            if (!trusted.isNull() && !waitingForSnapshot) {
                result = std::move(trusted);
                records = trustedRecords;
            }
            // A moved-from picture need not be null, and a null one is what tells the code below
            // that no state is held.
            trusted = JournalPicture();
            trustedRecords = 0;
            waitingForSnapshot = true;
            const qint64 resume = JournalFrame::findNext(file, offset);
            if (resume < 0)
                break;
            offset = resume;
        }
        if (!waitingForSnapshot && !trusted.isNull()) {
            result = std::move(trusted);
            records = trustedRecords;
        }
        // error may already hold the file's own reason from a failed read; that one is kept.
        if (result.isNull()) {
            if (error.isEmpty() && firstDamaged == 0)
                error = tr("it ends before its first record is complete");
            else if (error.isEmpty())
                error = tr("it is damaged at record %1").arg(firstDamaged);
            outcome = Unusable;
        } else {
            // Damage outranks a cut end where a journal has both.
            outcome = firstDamaged ? Damaged : cutShort ? CutShort : Complete;
        }
    } catch (const std::bad_alloc &) {
        // Allocations that throw end here; an image that cannot be allocated is null instead and
        // is handled above.
        result = JournalPicture();
        records = 0;
        error = notEnoughMemory(0, memoryLimit);
        outcome = NoMemory;
    }
    return outcome;
}
