#include "io/filesavetarget.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

FileSaveTarget::FileSaveTarget(const QString &fileName) : fileName(fileName) { }

QString FileSaveTarget::reasonFor(const QSaveFile &file) const
{
    const QFileInfo info(fileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir())
        return tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));
    if (info.isDir())
        return tr("It is a folder.");
    if (!folder.isWritable())
        return tr("No permission to write in the folder %1.")
                .arg(QDir::toNativeSeparators(folder.filePath()));
    // The system's own words: "No space left on device", "Permission denied"...
    return tr("Could not write the file: %1.").arg(file.errorString());
}

bool FileSaveTarget::open(QSaveFile &file)
{
    if (fileName.isEmpty()) {
        error = tr("No file name given.");
        return false;
    }
    file.setFileName(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = reasonFor(file);
        return false;
    }
    return true;
}

bool FileSaveTarget::commit(QSaveFile &file)
{
    if (file.error() != QFileDevice::NoError) {
        error = reasonFor(file);
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return false;
    }
    if (!file.commit()) {
        error = reasonFor(file);
        return false;
    }
    return true;
}

bool FileSaveTarget::write(const QByteArray &bytes)
{
    QSaveFile file;
    if (!open(file))
        return false;
    file.write(bytes);
    return commit(file);
}
