#ifndef FILESAVETARGET_H
#define FILESAVETARGET_H

#include <QCoreApplication>
#include <QString>

#include <sys/types.h>

class QByteArray;
class SaveControl;

// Writes a file completely or not at all: the bytes go to a staging file
// beside the target, which replaces the target only once every byte is
// written and flushed, with the target's permissions. Every write is checked:
// a short write, a full disk or a failed flush fails the save with the
// system's reason, removes the staging file and leaves the target as it was.
// Only a regular file (or a link to one, whose target is written) of this
// user's is replaced, and one without write permission only where the save's
// control allows it. Failures come with a reason a user can act on.
class FileSaveTarget
{
    Q_DECLARE_TR_FUNCTIONS(FileSaveTarget)

public:
    // The call that writes to the staging file, ::write by default: a test
    // may put one in its place that ends short, as a full disk does.
    using WriteCall = ssize_t (*)(int fd, const void *data, size_t size);
    static void setWriteCall(WriteCall call);

    // control, where given, tells the progress of the writing, may stop it,
    // and may allow replacing a write-protected file.
    explicit FileSaveTarget(const QString &fileName, SaveControl *control = nullptr);

    // An existing file of this user's that its owner may not write: a save
    // over it should ask first.
    static bool isWriteProtected(const QString &fileName);

    // Writes bytes as the target's whole content; false, with errorString(),
    // and the target unchanged where that failed.
    bool write(const QByteArray &bytes);

    QString errorString() const { return error; }

private:
    bool mayReplace(const QString &path);
    QString openFailure(const QString &systemReason) const;

    QString fileName;
    SaveControl *control = nullptr; // not owned
    QString error;
};

#endif // FILESAVETARGET_H
