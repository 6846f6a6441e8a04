#ifndef JOURNALINFLATER_H
#define JOURNALINFLATER_H

#include <QByteArray>

#include <functional>
#include <memory>

// Inflates one record's compressed bytes (qCompress's layout: the inflated
// size in 32 bits, big-endian, then a zlib stream) as they are read, a piece
// at a time, so that no record is ever held whole in its compressed or its
// inflated form. The size the bytes claim bounds every read: nothing asks
// for more than the record can hold.
class JournalInflater
{
public:
    // Gives the next compressed bytes into to, at most max of them: how many,
    // 0 at their end, -1 where they cannot be read.
    using Source = std::function<qint64(char *to, qint64 max)>;

    explicit JournalInflater(Source source);
    // Over bytes held in memory.
    explicit JournalInflater(const QByteArray &bytes);
    ~JournalInflater();
    JournalInflater(const JournalInflater &) = delete;
    JournalInflater &operator=(const JournalInflater &) = delete;

    // Reads the claimed size; false where it is more than compressedBytes
    // can inflate to (deflate shrinks at most 1032 to 1) or unreadable.
    bool begin(qint64 compressedBytes);
    // The inflated bytes not read yet, of those claimed.
    qint64 remaining() const { return claimed - produced; }
    // Reads exactly count inflated bytes; false where the record has not that
    // many (within its claimed size) or its stream is damaged.
    bool read(char *to, qint64 count);
    // Whether the inflated bytes ended at the claimed size, with the stream.
    bool finish();

private:
    bool fill();

    struct Stream;
    std::unique_ptr<Stream> stream;
    Source source;
    QByteArray input;
    qint64 claimed = 0;
    qint64 produced = 0;
    bool ended = false;
    bool broken = false;
};

#endif // JOURNALINFLATER_H
