/*
 * Keeps the recent files and the last folder in the program's settings, with no copy in memory:
 * every change reads the stored list, edits it and writes it back through store(), which then
 * emits changed().
 */
#include "ui/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

static QSettings programSettings()
{
    return QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
}

RecentFiles::RecentFiles(QObject *parent) : QObject(parent) { }

QStringList RecentFiles::files() const
{
    QStringList files = programSettings().value(QLatin1String(ListKey)).toStringList();
    files.removeAll(QString());
    return files.mid(0, MaxCount);
}

void RecentFiles::store(const QStringList &files)
{
    programSettings().setValue(QLatin1String(ListKey), files);
    emit changed();
}

void RecentFiles::add(const QString &fileName)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    QStringList list = files();
    // Taking the old entry out first keeps the file listed once. A new file on a full list makes
    // eleven, and the cut below drops the oldest.
    list.removeAll(absolute);
    list.prepend(absolute);
    setLastFolder(QFileInfo(absolute).absolutePath());
    store(list.mid(0, MaxCount));
}

void RecentFiles::remove(const QString &fileName)
{
    // The name is compared as given, so pass it as files() returns it.
    QStringList list = files();
    if (list.removeAll(fileName) > 0)
        store(list);
}

QString RecentFiles::lastFolder() const
{
    const QString folder = programSettings().value(QLatin1String(FolderKey)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RecentFiles::setLastFolder(const QString &folder)
{
    programSettings().setValue(QLatin1String(FolderKey), QDir(folder).absolutePath());
}
