#ifndef FILECOMMANDS_H
#define FILECOMMANDS_H

#include "io/backgroundsave.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class FiveLayerMapping;

class LayeredPicture;
class PictureDocument;
class RecentFiles;
class QWidget;
class TabletCanvas;

// The File menu's commands: their dialogs, the OpenRaster file Save writes
// to, and the message boxes that say why something failed. An OpenRaster
// file holds the whole picture: opening one replaces the picture (not a
// step), saving one makes the picture saved and its file. Any other image is
// one layer, read into the current one as a step, or written from it; like
// an export it leaves the picture's file and saved state as they were.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    FileCommands(TabletCanvas *canvas, QWidget *window);

    // The OpenRaster file the picture belongs to, which Save writes to.
    QString pictureFileName() const;

    // Without file dialogs; a failure shows its message box, a file its
    // owner write-protected is replaced only where the user agrees. True on
    // success. Opening an OpenRaster file asks first where work is unsaved.
    bool openFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    bool exportFile(const QString &fileName);
    // A blank picture of the size given, after asking where work is unsaved.
    bool newFile(const QSize &size);

    // Where the picture has unsaved changes, asks "Save changes to the
    // picture first?": Save saves (asking for a name where there is none),
    // Discard goes on, Cancel does not; true where the picture may be
    // replaced.
    bool mayReplacePicture();

    // The files last opened or saved, and the dialogs' last folder; a child.
    RecentFiles *recentFiles() const { return recent; }
    // Where the file dialogs start: the current file's folder, else the
    // one last used, else the working folder.
    QString startFolder() const;
    // The filters the dialogs offer: OpenRaster first (for Open and Save),
    // then the images Qt reads or writes, then all files.
    static QStringList openFilters();
    static QStringList saveFilters();
    static QStringList exportFilters();

public slots:
    // Asks first, then for the new picture's size.
    void newPicture();
    void open();
    // True where the picture was written; false where it failed or the
    // dialog was cancelled.
    bool save();
    void saveAs();
    void exportPicture();
    // Opens a recent file as openFile does; one that is gone is reported
    // and taken off the list.
    bool openRecent(const QString &fileName);

signals:
    // Every layer and its visibility were replaced.
    void pictureReplaced();

private:
    LayeredPicture documentPicture() const;
    bool makeNewPicture(const QSize &size);
    bool openPicture(const LayeredPicture &picture, const QString &fileName, QString *reason);
    bool confirmReplacing(const QString &fileName, bool *replacesWriteProtected);
    // *saved, if given, becomes the mapping of the written tree onto the
    // document's layers.
    bool writePicture(const QString &fileName, BackgroundSave::Purpose purpose,
                      std::shared_ptr<const FiveLayerMapping> *saved = nullptr);
    void showFailure(const QString &title, const QString &text, const QString &fileName,
                     const QString &reason);
    void showOpenFailure(const QString &fileName, const QString &reason);
    void showSaveFailure(const QString &fileName, const QString &reason);
    QString askFileName(bool saving, const QString &title, const QString &proposedName,
                        const QStringList &filters);

    TabletCanvas *canvas = nullptr;      // not owned
    PictureDocument *document = nullptr; // the canvas's
    QWidget *window = nullptr;           // the dialogs' parent; owns this
    // The layer tree of the OpenRaster file last opened or saved, which a
    // save writes back with the document's layers in their places; none
    // for a new picture.
    std::shared_ptr<const FiveLayerMapping> pictureSource;
    RecentFiles *recent = nullptr;
};

#endif // FILECOMMANDS_H
