#ifndef OPENRASTERREADER_H
#define OPENRASTERREADER_H

#include "io/layeredpicture.h"
#include "layers/layertree.h"
#include "raster/layergrowth.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class ZipArchiveReader;

// Reads an OpenRaster file into its layer tree, as the file describes it:
// nested stacks as groups, every layer at its own size and position, its
// opacity and blend mode kept, the attributes and files of other programs
// kept for writing back. For the canvas it also maps the tree onto five
// layers (see FiveLayerMapping). Everything the file says is checked before it
// is believed: entry names, sizes before inflating, the XML (no document
// type, so no entity expansion, and a bounded number of attributes on an
// element, so that the XML parser's time stays linear), the number of layers,
// their nesting, sizes and offsets, and the memory the picture will take. A
// layer file used by several layers is decoded once.
class OpenRasterReader
{
    Q_DECLARE_TR_FUNCTIONS(OpenRasterReader)

public:
    static constexpr int MaxSide = LayerGrowth::MaxSide; // as the canvas's layers
    static constexpr int MaxLayers = 1000;               // layers and stacks together
    static constexpr int MaxDepth = 16;                  // stacks within stacks
    static constexpr int MaxOffset = 1 << 20;            // a layer's x and y, either sign
    static constexpr int MaxAttributes = 256;            // on one element
    static constexpr qint64 MaxFileBytes = qint64(1) << 30;
    static constexpr qint64 MaxStackXmlBytes = 4 << 20;
    static constexpr qint64 MaxLayerFileBytes = qint64(256) << 20;
    // All distinct layer files together, as inflated and as decoded.
    static constexpr qint64 MaxLayerFilesBytes = qint64(2) << 30;
    static constexpr qint64 MaxDecodedPixels = qint64(1) << 30;

    // True for a file name that Nibora reads and writes as OpenRaster.
    static bool isOpenRasterName(const QString &fileName);

    // The memory the picture may take while it is read and composed: its
    // decoded layer files, its five layers and a buffer for each level of
    // isolated groups. A larger one is refused before any of it is decoded.
    // Without a call, 1 GiB.
    void setMemoryAllowance(qint64 bytes) { allowance = bytes; }
    // Whether read() maps the tree onto the canvas's five layers (the
    // default); without, only the tree is read.
    void setFiveLayers(bool on) { fiveLayers = on; }
    // Another thread may stop the read (a non-zero stop) and follows its
    // progress (0..1000). Both stay owned by the caller.
    void shareProgress(const QAtomicInt *stop, QAtomicInt *progress);

    bool read(const QString &fileName);
    bool read(const QByteArray &bytes);

    // After a successful read: the file's layer tree.
    const LayerTree &tree() const { return layerTree; }
    // After a successful read with five layers: five layers of the image's
    // size, bottom first, which remember the tree they came from.
    const LayeredPicture &picture() const { return result; }
    // After a successful read: what had to change to fit Nibora (merged
    // layers), and what the file asks for that Nibora does not honour.
    QStringList notices() const { return notes; }
    QString errorString() const { return error; }

    // The largest picture, in pixels, whose five layers and depth levels of
    // groups fit the allowance and the image reader's limit.
    qint64 maxPixels(int depth) const;

    // The most attributes any element of the XML has, counted in one pass
    // over its bytes (comments, processing instructions and character data
    // skipped); what the XML parser is spared before it starts.
    static int mostAttributes(const QByteArray &xml);

private:
    bool readFile(class ImageSourceFile &file);
    bool readArchive(const QByteArray &bytes);
    bool parseStack(const QByteArray &xml);
    bool parseChildren(class QXmlStreamReader &xml, LayerNode *stack, const QPoint &offset,
                       int depth);
    bool readNode(class QXmlStreamReader &xml, LayerNode *node, const QPoint &parentOffset);
    bool checkLayerFiles(ZipArchiveReader &zip, const std::vector<LayerNode *> &layers,
                         qint64 *pixels);
    bool decode(ZipArchiveReader &zip, LayerNode *node);
    bool keepOtherFiles(ZipArchiveReader &zip);
    void noteWhatIsNotHonoured();
    bool stopped() const;
    void setProgress(int value);
    bool fail(const QString &reason);
    static QString labelOf(const LayerNode &node);
    static QString layerTooLarge(const QString &label, const QSize &size);

    qint64 allowance = qint64(1) << 30;
    bool fiveLayers = true;
    const QAtomicInt *stopFlag = nullptr;
    QAtomicInt *progressValue = nullptr;
    int nodeCount = 0;
    int deepest = 0;
    LayerTree layerTree;
    LayeredPicture result;
    QStringList notes;
    QString error;
};

#endif // OPENRASTERREADER_H
