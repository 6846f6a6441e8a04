#ifndef OPENRASTERWRITER_H
#define OPENRASTERWRITER_H

#include "io/layeredpicture.h"
#include "layers/layertree.h"

#include <QCoreApplication>
#include <QString>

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

    // The archive's bytes; false, with errorString(), where encoding failed.
    bool encode(const LayeredPicture &picture, QByteArray *archive);
    bool encode(const LayerTree &tree, QByteArray *archive);
    bool write(const LayeredPicture &picture, const QString &fileName);
    bool write(const LayerTree &tree, const QString &fileName);

    // The tree a picture is written as: its source's tree with the layers in
    // their places, or five plain layers L1 to L5.
    static LayerTree treeOf(const LayeredPicture &picture);

    QString errorString() const { return error; }

private:
    bool writeArchive(const QByteArray &archive, const QString &fileName);

    QString error;
};

#endif // OPENRASTERWRITER_H
