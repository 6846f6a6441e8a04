/*
 * Packs payloads into frames that can be checked, and finds them again in a journal's bytes. The
 * head holds the marker at byte 0, then little-endian numbers: payload length at 4, payload
 * checksum at 8 and the checksum of those 12 bytes at 12. next() verifies the head before it uses
 * the length, and moves the offset only on success; after damage, findNext() looks for a later
 * frame that next() accepts.
 */
#include "journal/journalframe.h"

#include <QtEndian>

#include <zlib.h>

namespace {

const char FileMagic[8] = {'N', 'I', 'B', 'J', 'R', 'N', 'L', '1'};
const char FrameMarker[4] = {'N', 'R', 'E', 'C'};

quint32 checksum(const char *data, qint64 size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes the length as a uInt, so larger data goes in pieces of at most 1 GiB, each
        // continuing the same checksum.
        const uInt chunk = uInt(qMin<qint64>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return quint32(crc);
}

bool onlyZeros(const QByteArray &file, qint64 from)
{
    for (qint64 i = from; i < file.size(); ++i) {
        if (file[i] != 0)
            return false;
    }
    return true;
}

} // namespace

QByteArray JournalFrame::fileHeader()
{
    return QByteArray(FileMagic, sizeof FileMagic);
}

bool JournalFrame::hasFileHeader(const QByteArray &file)
{
    return file.startsWith(fileHeader());
}

QByteArray JournalFrame::frame(const QByteArray &payload)
{
    return header(payload) + payload;
}

QByteArray JournalFrame::header(const QByteArray &payload)
{
    QByteArray bytes(HeaderBytes, Qt::Uninitialized);
    char *head = bytes.data();
    memcpy(head, FrameMarker, 4);
    qToLittleEndian<quint32>(quint32(payload.size()), head + 4);
    qToLittleEndian<quint32>(checksum(payload.constData(), payload.size()), head + 8);
    qToLittleEndian<quint32>(checksum(head, 12), head + 12);
    return bytes;
}

JournalFrame::Result JournalFrame::next(const QByteArray &file, qint64 *offset, QByteArray *payload)
{
    const qint64 at = *offset;
    const qint64 left = file.size() - at;
    if (left <= 0)
        return End;
    // Tested before the marker, which a zeroed tail would fail and so count as Damaged.
    if (onlyZeros(file, at))
        return CutShort;
    const char *head = file.constData() + at;
    // Too short for a head: the bytes there are compared with the marker, so a lone "NR" is
    // CutShort and a lone "XY" is Damaged.
    if (left < HeaderBytes)
        return memcmp(head, FrameMarker, size_t(qMin<qint64>(left, 4))) == 0 ? CutShort : Damaged;
    if (memcmp(head, FrameMarker, 4) != 0
        || qFromLittleEndian<quint32>(head + 12) != checksum(head, 12))
        return Damaged;
    const qint64 length = qFromLittleEndian<quint32>(head + 4);
    // The head's checksum matched, so a length beyond the end means that the payload is
    // incomplete.
    if (left - HeaderBytes < length)
        return CutShort;
    const char *data = head + HeaderBytes;
    if (qFromLittleEndian<quint32>(head + 8) != checksum(data, length))
        return Damaged;
    *payload = QByteArray(data, length);
    *offset = at + HeaderBytes + length;
    return Read;
}

qint64 JournalFrame::findNext(const QByteArray &file, qint64 from)
{
    // Starting at from + 1 keeps a frame that just failed from being found again. A payload may
    // contain the marker by chance, so a hit counts only if next() reads it.
    for (qint64 at = file.indexOf(QByteArray(FrameMarker, 4), from + 1); at >= 0;
         at = file.indexOf(QByteArray(FrameMarker, 4), at + 1)) {
        qint64 offset = at;
        QByteArray payload;
        if (next(file, &offset, &payload) == Read)
            return at;
    }
    return -1;
}
