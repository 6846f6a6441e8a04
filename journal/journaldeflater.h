#ifndef JOURNALDEFLATER_H
#define JOURNALDEFLATER_H

#include <QByteArray>

#include <memory>

// Compresses one record as it is written, in qCompress's layout (the
// inflated size in 32 bits, big-endian, then a zlib stream), so that the
// record is never held whole uncompressed beside its compressed form. The
// size is announced first and must be what is written.
class JournalDeflater
{
public:
    // The most bytes a record may have uncompressed: its size is stored in 32 bits.
    static constexpr qint64 MaxPlainBytes = 0xffffffffLL;

    // Pixels are compressed for speed, not size: the journal is written
    // while the user paints, and blank or flat areas shrink well at any level.
    explicit JournalDeflater(qint64 plainBytes, int level = 1);
    ~JournalDeflater();
    JournalDeflater(const JournalDeflater &) = delete;
    JournalDeflater &operator=(const JournalDeflater &) = delete;

    void write(const char *data, qint64 count);
    // The compressed bytes; empty where compression failed or what was
    // written is not the size announced.
    QByteArray finish();

private:
    bool run(int flush);

    struct Stream;
    std::unique_ptr<Stream> stream;
    QByteArray output;
    qint64 announced = 0;
    qint64 written = 0;
    bool broken = false;
};

#endif // JOURNALDEFLATER_H
