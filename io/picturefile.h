#ifndef PICTUREFILE_H
#define PICTUREFILE_H

#include "io/layeredpicture.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class SaveControl;

// Whole pictures and files, whatever their format: an OpenRaster file holds
// every layer, any other image one, the bottom one.
class PictureFile
{
    Q_DECLARE_TR_FUNCTIONS(PictureFile)

public:
    static bool isOpenRaster(const QString &fileName);
    // The name a single image is written under: with ".png" added where it
    // has no suffix, so that it is recognised as the PNG it is.
    static QString withImageSuffix(const QString &fileName);

    // An OpenRaster file as its layers, any other image as the bottom layer
    // with empty ones above. False, with the reason in *error, on failure;
    // *notices tells what had to change to fit the five layers. The picture
    // takes at most memoryAllowance bytes.
    static bool read(const QString &fileName, qint64 memoryAllowance, LayeredPicture *picture,
                     QStringList *notices, QString *error);
    // An OpenRaster file of the whole picture, any other format the visible
    // layers flattened. False, with the reason in *error; an existing file is
    // then left as it was. control, where given, follows the save and may
    // stop it.
    static bool write(const LayeredPicture &picture, const QString &fileName, QString *error,
                      SaveControl *control = nullptr);
};

#endif // PICTUREFILE_H
