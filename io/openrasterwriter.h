#ifndef OPENRASTERWRITER_H
#define OPENRASTERWRITER_H

#include "io/layeredpicture.h"

#include <QCoreApplication>
#include <QString>

class SaveControl;

// Writes a picture as OpenRaster 0.0.5: the stored "mimetype" first, then
// stack.xml naming the layers topmost first (L1 is the bottom one), each
// layer as a PNG under data/, the flattened picture as mergedimage.png and a
// thumbnail of at most 256 pixels a side. The file is replaced only once the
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
    bool write(const LayeredPicture &picture, const QString &fileName,
               SaveControl *control = nullptr);

    QString errorString() const { return error; }

private:
    QString error;
};

#endif // OPENRASTERWRITER_H
