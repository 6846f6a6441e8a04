#include "io/openrasterwriter.h"

#include "io/filesavetarget.h"
#include "io/ziparchivewriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QXmlStreamWriter>

static bool encodePng(const QImage &image, QByteArray *png)
{
    png->clear();
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image);
}

bool OpenRasterWriter::encode(const LayeredPicture &picture, QByteArray *archive)
{
    const QSize size = picture.size();
    if (size.isEmpty()) {
        error = tr("The picture is empty.");
        return false;
    }

    ZipArchiveWriter zip;
    zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("image/openraster"),
            ZipArchiveWriter::Stored);

    QByteArray stack;
    QXmlStreamWriter xml(&stack);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("0.0.5"));
    xml.writeAttribute(QStringLiteral("w"), QString::number(size.width()));
    xml.writeAttribute(QStringLiteral("h"), QString::number(size.height()));
    xml.writeStartElement(QStringLiteral("stack"));
    QList<QByteArray> layerPngs;
    for (int i = picture.layers.size() - 1; i >= 0; --i) {
        const QString name = QStringLiteral("L%1").arg(i + 1);
        const QString src = QStringLiteral("data/%1.png").arg(name);
        xml.writeEmptyElement(QStringLiteral("layer"));
        xml.writeAttribute(QStringLiteral("name"), name);
        xml.writeAttribute(QStringLiteral("src"), src);
        xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("opacity"), QStringLiteral("1.000"));
        xml.writeAttribute(QStringLiteral("visibility"),
                           picture.layers.at(i).visible ? QStringLiteral("visible")
                                                        : QStringLiteral("hidden"));
        xml.writeAttribute(QStringLiteral("composite-op"), QStringLiteral("svg:src-over"));
        QByteArray png;
        if (!encodePng(picture.layers.at(i).image, &png)) {
            error = tr("Could not encode layer %1 as PNG.").arg(name);
            return false;
        }
        zip.add(src, png, ZipArchiveWriter::Stored); // PNG is compressed already
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    zip.add(QStringLiteral("stack.xml"), stack, ZipArchiveWriter::Deflated);

    const QImage merged = picture.flattened();
    QByteArray mergedPng;
    QByteArray thumbnailPng;
    const QImage thumbnail = qMax(size.width(), size.height()) > ThumbnailSide
            ? merged.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio,
                            Qt::SmoothTransformation)
            : merged;
    if (merged.isNull() || !encodePng(merged, &mergedPng) || thumbnail.isNull()
        || !encodePng(thumbnail, &thumbnailPng)) {
        error = tr("Not enough memory to flatten the picture.");
        return false;
    }
    zip.add(QStringLiteral("mergedimage.png"), mergedPng, ZipArchiveWriter::Stored);
    zip.add(QStringLiteral("Thumbnails/thumbnail.png"), thumbnailPng, ZipArchiveWriter::Stored);

    if (!zip.finish(archive)) {
        error = zip.errorString();
        return false;
    }
    return true;
}

bool OpenRasterWriter::write(const LayeredPicture &picture, const QString &fileName)
{
    QByteArray archive;
    if (!encode(picture, &archive))
        return false;
    FileSaveTarget target(fileName);
    if (!target.write(archive)) {
        error = target.errorString();
        return false;
    }
    return true;
}
