#ifndef JOURNALFRAME_H
#define JOURNALFRAME_H

#include <QByteArray>

// How records sit in a journal file. The file starts with a fixed header;
// each record follows as one frame: a marker, the payload's length and
// checksum, a checksum of those three, then the payload. A frame is written
// at the end of the file, so a kill mid-write leaves a frame cut short,
// which tells apart from one that is damaged (a checksum that does not match).
class JournalFrame
{
public:
    static constexpr int HeaderBytes = 16;

    enum Result {
        Read,     // *payload holds the next record; *offset is past it
        End,      // the file ends after the last frame
        CutShort, // the file ends inside a frame (or in zeros a power cut left)
        Damaged,  // the bytes at *offset are no sound frame
    };

    static QByteArray fileHeader();
    static bool hasFileHeader(const QByteArray &file);
    static QByteArray frame(const QByteArray &payload);
    // The frame's first HeaderBytes, which the payload follows.
    static QByteArray header(const QByteArray &payload);

    // Reads the frame at *offset (past the file header for the first one).
    static Result next(const QByteArray &file, qint64 *offset, QByteArray *payload);
    // The offset of the next sound frame after from, or -1.
    static qint64 findNext(const QByteArray &file, qint64 from);
};

#endif // JOURNALFRAME_H
