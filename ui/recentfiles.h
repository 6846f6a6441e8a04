#ifndef RECENTFILES_H
#define RECENTFILES_H

#include <QObject>
#include <QString>
#include <QStringList>

// The files last opened or saved, newest first, and the folder last used in
// a file dialog: kept in the program's settings, so that they outlive the
// run. Each call reads or writes the settings, so several windows share them.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxCount = 10;
    static constexpr const char *ListKey = "files/recent";
    static constexpr const char *FolderKey = "files/lastFolder";

    explicit RecentFiles(QObject *parent = nullptr);

    QStringList files() const;
    // Puts a file at the front (once), drops the oldest beyond MaxCount and
    // makes its folder the last one used.
    void add(const QString &fileName);
    void remove(const QString &fileName);
    // The folder last used; empty where none was, or it is gone.
    QString lastFolder() const;
    void setLastFolder(const QString &folder);

signals:
    void changed();

private:
    void store(const QStringList &files);
};

#endif // RECENTFILES_H
