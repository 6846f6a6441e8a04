#ifndef LAYERIMAGEFILE_H
#define LAYERIMAGEFILE_H

#include <QCoreApplication>
#include <QImage>
#include <QString>

// Reading and writing one layer as a single image file. Both report why they
// failed in a sentence for the user; a failure never changes anything.
class LayerImageFile
{
    Q_DECLARE_TR_FUNCTIONS(LayerImageFile)

public:
    // Decodes the file, in a format the toolkit detects, into the given layer
    // format. Returns a null image on failure, with the reason in *error.
    static QImage read(const QString &fileName, QImage::Format format, QString *error);

    // Writes the image in the format its name's suffix names, PNG without
    // one. Returns false on failure, with the reason in *error; an existing
    // file is then left as it was.
    static bool write(const QImage &image, const QString &fileName, QString *error);
};

#endif // LAYERIMAGEFILE_H
