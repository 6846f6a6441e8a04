#ifndef LAYERNODE_H
#define LAYERNODE_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

// One element of a picture's layer tree: a raster layer with its own pixels
// and position, or a group of layers. Either has a name, a visibility, an
// opacity (0 to 1) and a blend mode, kept as its OpenRaster composite-op so
// that a value Nibora does not know survives a re-save; a group is isolated
// or passes its layers through onto what lies below it.
class LayerNode
{
public:
    enum class Kind { Raster, Group };

    // An attribute of another program, or one Nibora does not use, as the
    // file wrote it: its qualified name and its value.
    struct Attribute
    {
        QString name;
        QString value;
        bool operator==(const Attribute &other) const
        {
            return name == other.name && value == other.value;
        }
    };

    static LayerNode raster(const QString &name, const QImage &image,
                            const QPoint &position = QPoint());
    static LayerNode group(const QString &name);

    bool isGroup() const { return kind == Kind::Group; }
    // The composite-op, "svg:src-over" where none was given.
    QString blendMode() const;
    // The file's bytes of the image, where it is still the one they hold.
    bool hasEncodedImage() const { return !encoded.isEmpty() && image.cacheKey() == encodedImage; }
    // A group that needs a buffer of its own to be composited: one marked
    // isolate, one with a blend mode (composited on its own), or one whose
    // opacity mixes what its layers did with what lay below them.
    bool composesIsolated() const;

    Kind kind = Kind::Raster;
    QString name;
    bool visible = true;
    qreal opacity = 1;
    QString compositeOp; // empty: none given, source-over
    // A raster layer's pixels, premultiplied, at their own size; they may
    // reach beyond the picture.
    QImage image;
    // From the parent group's corner (OpenRaster's x and y; a group's adds to
    // its layers').
    QPoint position;
    // The archive's file the pixels were read from, if any, and its bytes,
    // written back as they are while the image is the one decoded from them
    // (its cache key is encodedImage): no rounding, no second encoding.
    QString source;
    QByteArray encoded;
    qint64 encodedImage = 0;
    // A group: "isolate", or "auto" (pass-through where nothing needs isolation).
    bool isolate = false;
    QList<Attribute> otherAttributes; // in the file's order
    std::vector<LayerNode> children;  // a group's, topmost first as OpenRaster lists them
};

#endif // LAYERNODE_H
