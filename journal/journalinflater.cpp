/*
 * Turns compressed bytes pulled from a Source into exactly the inflated bytes asked for. begin()
 * must come first: it reads the claimed size and sets up zlib, and read() and finish() return
 * false until it has succeeded. read() calls fill() when zlib has used up its input; what is left
 * over stays in the buffer for the next call. Once broken is set, later calls of read() and
 * finish() fail.
 */
#include "journal/journalinflater.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace {

constexpr qint64 InputBytes = 64 * 1024;
constexpr qint64 MaxDeflateRatio = 1032;
// zlib's header and the end of a short stream.
constexpr qint64 DeflateSlackBytes = 64;

} // namespace

struct JournalInflater::Stream
{
    // Zeroed, which gives zlib its default allocation functions and no input yet.
    z_stream z = {};
    bool initialized = false;
};

JournalInflater::JournalInflater(Source source)
    : stream(std::make_unique<Stream>()), source(std::move(source))
{ }

// The lambda keeps its own copy of bytes and the place reached in it; at the end count is 0, which
// tells fill() there is no more.
JournalInflater::JournalInflater(const QByteArray &bytes)
    : JournalInflater([bytes, at = qint64(0)](char *to, qint64 max) mutable {
          const qint64 count = qMin(max, bytes.size() - at);
          memcpy(to, bytes.constData() + at, size_t(count));
          at += count;
          return count;
      })
{ }

JournalInflater::~JournalInflater()
{
    if (stream->initialized)
        inflateEnd(&stream->z);
}

bool JournalInflater::begin(qint64 compressedBytes)
{
    char size[4];
    qint64 got = 0;
    // A Source may give fewer bytes than asked for.
    while (got < 4) {
        const qint64 more = source(size + got, 4 - got);
        if (more <= 0)
            return false;
        got += more;
    }
    claimed = qFromBigEndian<quint32>(size);
    // A size the input could never inflate to is refused before zlib is set up: 104 compressed
    // bytes can claim at most 100 * 1032 + 64 = 103264.
    if (claimed > (compressedBytes - 4) * MaxDeflateRatio + DeflateSlackBytes)
        return false;
    input.resize(InputBytes);
    if (inflateInit(&stream->z) != Z_OK)
        return false;
    stream->initialized = true;
    return true;
}

bool JournalInflater::fill()
{
    const qint64 got = source(input.data(), InputBytes);
    if (got <= 0)
        return false;
    stream->z.next_in = reinterpret_cast<Bytef *>(input.data());
    stream->z.avail_in = uInt(got);
    return true;
}

bool JournalInflater::read(char *to, qint64 count)
{
    if (broken || !stream->initialized || count < 0 || count > remaining())
        return false;
    z_stream &z = stream->z;
    while (count > 0) {
        if (ended) { // the stream ended short of its claimed size
            broken = true;
            return false;
        }
        if (z.avail_in == 0 && !fill()) {
            broken = true;
            return false;
        }
        const uInt piece = uInt(qMin<qint64>(count, 1 << 30));
        z.next_out = reinterpret_cast<Bytef *>(to);
        z.avail_out = piece;
        const uInt inputBefore = z.avail_in;
        const int result = inflate(&z, Z_NO_FLUSH);
        const qint64 made = piece - z.avail_out;
        // No step forward with input left is a stream that cannot go on.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            || (made == 0 && z.avail_in == inputBefore && result != Z_STREAM_END)) {
            broken = true;
            return false;
        }
        ended = result == Z_STREAM_END;
        to += made;
        count -= made;
        produced += made;
    }
    return true;
}

bool JournalInflater::finish()
{
    if (broken || !stream->initialized || remaining() != 0)
        return false;
    z_stream &z = stream->z;
    // The stream must end here: one byte more would be more than claimed.
    char extra = 0;
    // The last read() may have its count before zlib reaches the stream's end, with the trailing
    // checksum still unread; inflating on reads and verifies it.
    while (!ended) {
        if (z.avail_in == 0 && !fill())
            return false;
        z.next_out = reinterpret_cast<Bytef *>(&extra);
        z.avail_out = 1;
        const uInt inputBefore = z.avail_in;
        const int result = inflate(&z, Z_NO_FLUSH);
        // avail_out at 0 means the extra byte was written: the stream holds more than it claimed.
        if (z.avail_out == 0 || (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            || (z.avail_in == inputBefore && result != Z_STREAM_END))
            return false;
        ended = result == Z_STREAM_END;
    }
    return true;
}
