/*
 * Compresses a record of known size into a growing buffer, behind a four-byte header holding that
 * size. The constructor writes the header, write() passes pieces to run(), and finish() ends the
 * stream and gives up the buffer. Once broken is set, later writes do nothing and finish() returns
 * nothing.
 */
#include "journal/journaldeflater.h"

#include <QtEndian>

#include <zlib.h>

namespace {

constexpr qsizetype FirstOutputBytes = 64 * 1024;

} // namespace

struct JournalDeflater::Stream
{
    z_stream z = {};
    bool initialized = false;
};

JournalDeflater::JournalDeflater(qint64 plainBytes, int level)
    : stream(std::make_unique<Stream>()), announced(plainBytes)
{
    // On failure initialized stays false, so the destructor does not end a stream that was never
    // set up.
    if (plainBytes < 0 || plainBytes > MaxPlainBytes || deflateInit(&stream->z, level) != Z_OK) {
        broken = true;
        return;
    }
    stream->initialized = true;
    output.resize(FirstOutputBytes);
    qToBigEndian<quint32>(quint32(plainBytes), output.data());
    stream->z.next_out = reinterpret_cast<Bytef *>(output.data() + 4);
    stream->z.avail_out = uInt(output.size() - 4);
}

JournalDeflater::~JournalDeflater()
{
    if (stream->initialized)
        deflateEnd(&stream->z);
}

// Deflates what is in the stream's input; the output doubles whenever it is full.
bool JournalDeflater::run(int flush)
{
    z_stream &z = stream->z;
    for (;;) {
        if (z.avail_out == 0) {
            // The buffer is full here, so its size is the number of bytes used. Resizing may move
            // it, so next_out is set again.
            const qsizetype used = output.size();
            output.resize(used * 2);
            z.next_out = reinterpret_cast<Bytef *>(output.data() + used);
            z.avail_out = uInt(output.size() - used);
        }
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_END)
            return true;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
        // A full output may mean that zlib still holds bytes back, so the loop goes on until there
        // is room left. With Z_FINISH, only Z_STREAM_END counts as success.
        if (flush == Z_NO_FLUSH && z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}

void JournalDeflater::write(const char *data, qint64 count)
{
    if (broken)
        return;
    written += count;
    if (written > announced) {
        broken = true;
        return;
    }
    z_stream &z = stream->z;
    while (count > 0) {
        // zlib counts its input in a uInt, so 3 GiB goes in as three pieces of 1 GiB.
        const uInt piece = uInt(qMin<qint64>(count, 1 << 30));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = piece;
        if (!run(Z_NO_FLUSH)) {
            broken = true;
            return;
        }
        data += piece;
        count -= piece;
    }
}

QByteArray JournalDeflater::finish()
{
    if (broken || written != announced || !run(Z_FINISH))
        return {};
    // avail_out is the unused tail of the buffer. The move empties output, so finish() can be
    // called only once.
    output.resize(output.size() - qsizetype(stream->z.avail_out));
    return std::move(output);
}
