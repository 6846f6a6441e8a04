#ifndef LAYERIMAGEFILE_H
#define LAYERIMAGEFILE_H

#include "raster/memorybudget.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

class ImageSourceFile;
class SaveControl;

// Reading and writing one layer as a single image file. Both report why they
// failed in a sentence for the user; a failure never changes anything.
class LayerImageFile
{
    Q_DECLARE_TR_FUNCTIONS(LayerImageFile)

public:
    // The most scans a JPEG may have: each makes the decoder go over the
    // whole picture again, and a few dozen are all that encoders write.
    static constexpr int MaxJpegScans = 500;

    // Decodes the file, in a format the toolkit detects, into the given layer
    // format, if the layer and the decoding fit the budget. Returns a null
    // image on failure, with the reason in *error. Runs on any thread; file
    // is not yet open, and may be stopped from another thread.
    static QImage read(ImageSourceFile &file, QImage::Format format,
                       const MemoryBudget::Snapshot &budget, QString *error);
    static QImage read(const QString &fileName, QImage::Format format,
                       const MemoryBudget::Snapshot &budget, QString *error);

    // Writes the image in the format its name's suffix names, PNG without
    // one, over nothing but a regular file (or a link to one, whose target is
    // written), keeping an existing file's permissions. Returns false on
    // failure, with the reason in *error; an existing file is then left as
    // it was. control, where given, follows and may stop the save (see
    // FileSaveTarget).
    static bool write(const QImage &image, const QString &fileName, QString *error,
                      SaveControl *control = nullptr);
};

#endif // LAYERIMAGEFILE_H
