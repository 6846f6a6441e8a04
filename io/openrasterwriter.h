#ifndef OPENRASTERWRITER_H
#define OPENRASTERWRITER_H

#include "io/layeredpicture.h"
#include "layers/layertree.h"

#include <QCoreApplication>
#include <QString>

class SaveControl;

// Writes a picture as OpenRaster 0.0.5: the stored "mimetype" first, then
// stack.xml with the layer tree topmost first (of five layers, L1 is the
// bottom one), each layer's pixels as a PNG under data/ (once for layers that
// share them), the files of other programs the picture kept, the picture
// composited as mergedimage.png and a thumbnail of at most 256 pixels a side.
// Five layers read from a file are written as that file's tree with the five
// put in their places. The file is replaced only once the
// whole archive is written, so a failed save leaves an existing file as it was.
class OpenRasterWriter
{
    Q_DECLARE_TR_FUNCTIONS(OpenRasterWriter)

public:
    static constexpr int ThumbnailSide = 256;

    // The archive's bytes; false, with errorString(), where encoding failed
    // or control asked to stop. control, where given, follows the save and
    // may stop it (see FileSaveTarget for the file's side).
    bool encode(const LayeredPicture &picture, QByteArray *archive, SaveControl *control = nullptr);
    bool encode(const LayerTree &tree, QByteArray *archive, SaveControl *control = nullptr);
    bool write(const LayeredPicture &picture, const QString &fileName,
               SaveControl *control = nullptr);
    bool write(const LayerTree &tree, const QString &fileName, SaveControl *control = nullptr);

    // The tree a picture is written as: its source's tree with the layers in
    // their places, or five plain layers L1 to L5.
    static LayerTree treeOf(const LayeredPicture &picture);

    QString errorString() const { return error; }

private:
    QString error;
};

#endif // OPENRASTERWRITER_H
