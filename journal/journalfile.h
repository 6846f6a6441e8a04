#ifndef JOURNALFILE_H
#define JOURNALFILE_H

#include <QCoreApplication>
#include <QString>

// A journal file opened for reading, as it is when opened: only a regular
// file is read (a link, a device such as /dev/zero or a FIFO is refused
// before a byte of it is read), and never past the size it had then, so that
// reading it always ends. Reads are positional, a piece at a time.
class JournalFile
{
    Q_DECLARE_TR_FUNCTIONS(JournalFile)

public:
    explicit JournalFile(const QString &fileName) : fileName(fileName) { }
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    // False, with the reason in errorString(), where it cannot be read.
    bool open();
    qint64 size() const { return bytes; }
    // Reads up to count bytes at offset, fewer only at the end of the size;
    // -1 on a read error, with the reason in errorString().
    qint64 read(qint64 offset, char *to, qint64 count);
    QString errorString() const { return error; }

private:
    QString fileName;
    QString error;
    int descriptor = -1;
    qint64 bytes = 0;
};

#endif // JOURNALFILE_H
