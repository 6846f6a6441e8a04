#ifndef FILECOMMANDS_H
#define FILECOMMANDS_H

#include <QObject>
#include <QString>

#include <memory>

class FiveLayerMapping;

class LayeredPicture;
class QWidget;
class TabletCanvas;

// The File menu's commands: their dialogs, the OpenRaster file Save writes
// to, and the message boxes that say why something failed. An OpenRaster
// file holds the whole picture; any other image is one layer, read into and
// written from the current one.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 AllLayers = (1u << 5) - 1;

    FileCommands(TabletCanvas *canvas, QWidget *window);

    // The OpenRaster file last opened or saved, which Save writes to.
    QString pictureFileName() const { return oraFileName; }

    // Without dialogs; a failure shows its message box. True on success.
    bool openFile(const QString &fileName);
    bool saveFile(const QString &fileName);
    bool exportFile(const QString &fileName);

public slots:
    void open();
    // True where the picture was written; false where it failed or the
    // dialog was cancelled.
    bool save();
    void saveAs();
    void exportPicture();

signals:
    // Every layer and its visibility were replaced.
    void pictureReplaced();
    // A file now holds these layers as they are (bit 0 the bottom layer): an
    // OpenRaster file every layer, a single image the current one.
    void layersHeld(quint32 layers);

private:
    LayeredPicture canvasPicture() const;
    bool replacePicture(const LayeredPicture &picture, QString *reason);
    void showFailure(const QString &title, const QString &text, const QString &fileName,
                     const QString &reason);
    void showOpenFailure(const QString &fileName, const QString &reason);
    void showSaveFailure(const QString &fileName, const QString &reason);

    TabletCanvas *canvas = nullptr; // not owned
    QWidget *window = nullptr;      // the dialogs' parent; owns this
    QString oraFileName;
    // The layer tree of that file, which a save writes back with the
    // canvas's layers in their places.
    std::shared_ptr<const FiveLayerMapping> pictureSource;
};

#endif // FILECOMMANDS_H
