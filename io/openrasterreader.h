#ifndef OPENRASTERREADER_H
#define OPENRASTERREADER_H

#include "io/layeredpicture.h"
#include "raster/layergrowth.h"

#include <QCoreApplication>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <vector>

class ZipArchiveReader;

// Reads an OpenRaster file into the five layers of a Nibora picture, showing
// it as its writer would: layer offsets, opacity and the blend modes that
// QPainter has are applied, nested stacks are flattened into one layer each,
// and layers beyond the fifth are merged into the top one. Everything the file
// says is checked before it is believed: entry names, sizes before inflating,
// the XML (no document type, so no entity expansion), the number of layers,
// their nesting, sizes and offsets, and the memory the picture will take.
class OpenRasterReader
{
    Q_DECLARE_TR_FUNCTIONS(OpenRasterReader)

public:
    static constexpr int MaxSide = LayerGrowth::MaxSide; // as the canvas's layers
    static constexpr int MaxLayers = 1000;               // layers and stacks together
    static constexpr int MaxDepth = 16;                  // stacks within stacks
    static constexpr int MaxOffset = 1 << 20;            // a layer's x and y, either sign
    static constexpr qint64 MaxFileBytes = qint64(1) << 30;
    static constexpr qint64 MaxStackXmlBytes = 4 << 20;
    static constexpr qint64 MaxLayerFileBytes = qint64(256) << 20;
    // All layer files together, as inflated and as decoded, counting each
    // time a file is used: a few hundred layers of a large picture.
    static constexpr qint64 MaxLayerFilesBytes = qint64(2) << 30;
    static constexpr qint64 MaxDecodedPixels = qint64(1) << 30;

    // True for a file name that Nibora reads and writes as OpenRaster.
    static bool isOpenRasterName(const QString &fileName);

    // The memory the picture may take while it is read and composed: its five
    // layers and a layer for each level of stacks. A larger one is refused
    // before any of it is decoded. Without a call, 1 GiB.
    void setMemoryAllowance(qint64 bytes) { allowance = bytes; }

    bool read(const QString &fileName);
    bool read(const QByteArray &bytes);

    // After a successful read: five layers of the image's size, bottom first.
    const LayeredPicture &picture() const { return result; }
    // After a successful read: what had to change to fit Nibora (merged layers).
    QStringList notices() const { return notes; }
    QString errorString() const { return error; }

    // The largest picture, in pixels, whose five layers and depth levels of
    // stacks fit the allowance and the image reader's limit.
    qint64 maxPixels(int depth) const;

private:
    struct Node
    {
        bool isStack = false;
        QString name;
        QString src;
        QPoint offset; // from the picture's origin, the stacks' offsets added in
        qreal opacity = 1;
        bool visible = true;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        std::vector<Node> children; // topmost first, as the file lists them
    };

    bool parseStack(const QByteArray &xml, Node *root);
    bool parseChildren(class QXmlStreamReader &xml, Node *stack, int depth);
    bool readNode(class QXmlStreamReader &xml, Node *node, const QPoint &parentOffset);
    bool checkLayerFiles(ZipArchiveReader &zip, const Node &node, qint64 *bytes, qint64 *pixels);
    bool render(ZipArchiveReader &zip, const Node &node, QImage *image);
    bool compose(ZipArchiveReader &zip, const std::vector<const Node *> &nodes, bool onlyVisible,
                 QImage *image);
    bool fail(const QString &reason);
    static QString labelOf(const Node &node);
    static QString layerTooLarge(const QString &label, const QSize &size);

    qint64 allowance = qint64(1) << 30;
    QSize imageSize;
    int nodeCount = 0;
    int deepest = 0;
    LayeredPicture result;
    QStringList notes;
    QString error;
};

#endif // OPENRASTERREADER_H
