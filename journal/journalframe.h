#ifndef JOURNALFRAME_H
#define JOURNALFRAME_H

#include <QByteArray>

class JournalFile;

// How records sit in a journal file. The file starts with a fixed header;
// each record follows as one frame: a marker, the payload's length and
// checksum, a checksum of those three, then the payload. A frame is written
// at the end of the file, so a kill mid-write leaves a frame cut short,
// which tells apart from one that is damaged (a checksum that does not match).
// Frames are read from the file a piece at a time: a payload is checked
// without ever being held whole.
class JournalFrame
{
public:
    static constexpr int HeaderBytes = 16;
    // The most bytes a payload may have: its length is stored in 32 bits.
    static constexpr qint64 MaxPayloadBytes = 0xffffffffLL;

    enum Result {
        Read,       // *payload is the next record's place; *offset is past it
        End,        // the file ends after the last frame
        CutShort,   // the file ends inside a frame (or in zeros a power cut left)
        Damaged,    // the bytes at *offset are no sound frame
        Unreadable, // the file could not be read there
    };

    // Where a payload lies in the file.
    struct Span
    {
        qint64 offset = 0;
        qint64 length = 0;
    };

    static QByteArray fileHeader();
    static bool hasFileHeader(const QByteArray &file);
    static QByteArray frame(const QByteArray &payload);
    // The frame's first HeaderBytes, which the payload follows.
    static QByteArray header(const QByteArray &payload);

    // Reads the frame at *offset (past the file header for the first one).
    static Result next(JournalFile &file, qint64 *offset, Span *payload);
    // The offset of the next sound frame after from; -1 where there is none
    // (or the file could not be read).
    static qint64 findNext(JournalFile &file, qint64 from);
};

#endif // JOURNALFRAME_H
