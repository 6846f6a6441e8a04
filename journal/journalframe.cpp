/*
 * Builds journal frames from payloads, and finds and checks them again in an open JournalFile.
 * header() lays out the marker, the length and two checksums; next() verifies them in turn and
 * reads the whole payload only as its last test. next() moves the offset only past a frame that
 * passed, so a caller can loop on it until another result comes. findNext() looks for marker bytes
 * and lets next() judge a hit, so the same bytes inside a payload are not taken for a frame by
 * themselves.
 */
#include "journal/journalframe.h"

#include "journal/journalfile.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace {

const char FileMagic[8] = {'N', 'I', 'B', 'J', 'R', 'N', 'L', '1'};
const char FrameMarker[4] = {'N', 'R', 'E', 'C'};
constexpr qint64 ChunkBytes = 256 * 1024;

// crc carries a running value, so data given in pieces ends with the same result as in one call.
// zlib takes a length as a uInt, so a larger size goes in steps of at most 1 GiB.
quint32 checksum(const char *data, qint64 size, quint32 crc = quint32(crc32(0L, Z_NULL, 0)))
{
    while (size > 0) {
        const uInt chunk = uInt(qMin<qint64>(size, 1 << 30));
        crc = quint32(crc32(crc, reinterpret_cast<const Bytef *>(data), chunk));
        data += chunk;
        size -= chunk;
    }
    return crc;
}

enum Scan { Yes, No, Failed };

// Whether the file holds only zeros from offset on. It is asked before
// every frame, where the answer is nearly always at the first byte: the
// pieces read start small.
Scan onlyZeros(JournalFile &file, qint64 from)
{
    QByteArray chunk;
    // Pieces grow from 64 to 128, 256 and on up to ChunkBytes, so a long run of zeros takes few
    // reads.
    for (qint64 at = from, piece = 64; at < file.size(); piece = qMin(piece * 2, ChunkBytes)) {
        chunk.resize(piece);
        const qint64 got = file.read(at, chunk.data(), piece);
        if (got <= 0)
            return Failed;
        for (qint64 i = 0; i < got; ++i) {
            if (chunk[i] != 0)
                return No;
        }
        at += got;
    }
    return Yes;
}

// Whether the length bytes at offset have the checksum expected.
Scan checksumMatches(JournalFile &file, qint64 offset, qint64 length, quint32 expected)
{
    QByteArray chunk(qMin(ChunkBytes, qMax<qint64>(length, 1)), Qt::Uninitialized);
    quint32 crc = quint32(crc32(0L, Z_NULL, 0));
    for (qint64 done = 0; done < length;) {
        const qint64 got = file.read(offset + done, chunk.data(), qMin(ChunkBytes, length - done));
        if (got <= 0)
            return Failed;
        crc = checksum(chunk.constData(), got, crc);
        done += got;
    }
    return crc == expected ? Yes : No;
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
    // The size is narrowed to 32 bits, so the payload must not exceed MaxPayloadBytes.
    qToLittleEndian<quint32>(quint32(payload.size()), head + 4);
    qToLittleEndian<quint32>(checksum(payload.constData(), payload.size()), head + 8);
    // Computed last, since it covers the 12 bytes before it; next() checks it before it uses the
    // length.
    qToLittleEndian<quint32>(checksum(head, 12), head + 12);
    return bytes;
}

JournalFrame::Result JournalFrame::next(JournalFile &file, qint64 *offset, Span *payload)
{
    const qint64 at = *offset;
    const qint64 left = file.size() - at;
    if (left <= 0)
        return End;
    switch (onlyZeros(file, at)) {
    case Yes:
        return CutShort;
    case Failed:
        return Unreadable;
    case No:
        break;
    }
    char head[HeaderBytes];
    const qint64 got = file.read(at, head, qMin<qint64>(left, HeaderBytes));
    if (got != qMin<qint64>(left, HeaderBytes))
        return Unreadable;
    // Fewer than 16 bytes are a frame cut short if they begin as the marker does: a tail of N, R
    // is CutShort, another pair of bytes is Damaged.
    if (left < HeaderBytes)
        return memcmp(head, FrameMarker, size_t(qMin<qint64>(left, 4))) == 0 ? CutShort : Damaged;
    if (memcmp(head, FrameMarker, 4) != 0
        || qFromLittleEndian<quint32>(head + 12) != checksum(head, 12))
        return Damaged;
    const qint64 length = qFromLittleEndian<quint32>(head + 4);
    // The header's checksum matched, so a length past the end of the file points to an unfinished
    // write, not to a wrong number.
    if (left - HeaderBytes < length)
        return CutShort;
    switch (checksumMatches(file, at + HeaderBytes, length, qFromLittleEndian<quint32>(head + 8))) {
    case Yes:
        break;
    case No:
        return Damaged;
    case Failed:
        return Unreadable;
    }
    *payload = {at + HeaderBytes, length};
    *offset = at + HeaderBytes + length;
    // A frame at 8 with a 100-byte payload gives the span {24, 100} and moves the offset to 124.
    return Read;
}

// The file is searched a chunk at a time; chunks overlap by a marker's
// length less one, so that a marker across two of them is found.
qint64 JournalFrame::findNext(JournalFile &file, qint64 from)
{
    const QByteArray marker(FrameMarker, sizeof FrameMarker);
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (qint64 at = from + 1; at < file.size();) {
        const qint64 got = file.read(at, chunk.data(), ChunkBytes);
        if (got <= 0)
            return -1;
        const QByteArray piece = QByteArray::fromRawData(chunk.constData(), got);
        for (qsizetype found = piece.indexOf(marker); found >= 0;
             found = piece.indexOf(marker, found + 1)) {
            qint64 offset = at + found;
            Span payload;
            const Result result = next(file, &offset, &payload);
            if (result == Read)
                return at + found;
            if (result == Unreadable)
                return -1;
        }
        if (got < ChunkBytes || at + got >= file.size())
            break;
        // Steps back 3 bytes: a full chunk at 9 is followed by one at 9 + 262141 = 262150.
        at += got - (marker.size() - 1);
    }
    return -1;
}
