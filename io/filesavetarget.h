#ifndef FILESAVETARGET_H
#define FILESAVETARGET_H

#include <QCoreApplication>
#include <QString>

class QSaveFile;

// Writes a file completely or not at all: the bytes go to a staging file
// beside the target, which replaces the target only once everything is
// written, with the target's permissions. Only a regular file (or a link to
// one, whose target is written) is replaced. Failures come with a reason a
// user can act on.
class FileSaveTarget
{
    Q_DECLARE_TR_FUNCTIONS(FileSaveTarget)

public:
    explicit FileSaveTarget(const QString &fileName);

    // Opens file on the target, first removing what saves killed at their
    // end left in its folder; false, with errorString(), where the target
    // cannot be written at all.
    bool open(QSaveFile &file);
    // Commits what was written to file; false, with errorString(), and the
    // target unchanged where that failed.
    bool commit(QSaveFile &file);
    // open(), the bytes, commit().
    bool write(const QByteArray &bytes);

    QString errorString() const { return error; }

private:
    QString reasonFor(const QSaveFile &file) const;

    QString fileName;
    QString finalPath;   // the file replaced: the name given, or a link's target
    QString stagingPath; // where the bytes go until they are complete
    QString error;
};

#endif // FILESAVETARGET_H
