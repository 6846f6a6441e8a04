#ifndef PICTUREFILE_H
#define PICTUREFILE_H

#include "io/layeredpicture.h"

#include <memory>

class FiveLayerMapping;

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
    // An OpenRaster file of the whole picture (the tree of the file it was
    // read from, if any, with its layers in their places), any other format
    // the picture flattened. False, with the reason in *error; an existing
    // file is then left as it was. control, where given, follows the save
    // and may stop it. *saved, if given, becomes the mapping of the tree
    // written onto the picture's layers (null for a picture read from no
    // file).
    static bool write(const LayeredPicture &picture, const QString &fileName, QString *error,
                      SaveControl *control = nullptr,
                      std::shared_ptr<const FiveLayerMapping> *saved = nullptr);
    // Writes the picture of one file into another, as --export does: the
    // layer tree of an OpenRaster file, or any other image as it is, with
    // no layers made for the canvas. The picture takes at most
    // memoryAllowance bytes. *failedFile names the file a failure is about.
    static bool convert(const QString &input, const QString &output, qint64 memoryAllowance,
                        QString *error, QString *failedFile);
};

#endif // PICTUREFILE_H
