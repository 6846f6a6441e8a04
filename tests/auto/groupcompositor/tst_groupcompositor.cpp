/*
 * Checks GroupCompositor on small trees of layers and groups, against pixels worked out by hand
 * and against its own larger results. Helpers build CompositeLayer nodes from flat or noisy
 * images; composite() lays such a tree onto a target that may already hold pixels, while render()
 * makes a new image of a given rectangle. Flat cases have one expected colour, so the target is
 * compared with a filled image. Noise has no such simple answer, so there a part is compared with
 * the same crop of a larger area. Lists run from the bottom layer to the top one.
 */
#include "raster/groupcompositor.h"
#include "raster/rasterconstants.h"

#include "imagediff.h"
#include "noiselayer.h"

#include <QtTest>

#include <vector>

using Layers = std::vector<CompositeLayer>;
// Lets a layer list travel through a QVariant, which addColumn() and QFETCH need for a test data
// column.
Q_DECLARE_METATYPE(Layers)

namespace {

// Pixels are 0xAARRGGBB with the colour already multiplied by alpha. At full alpha, as here, that
// makes no difference; half-transparent red, however, is 0x80800000.
constexpr quint32 Red = 0xffff0000;
constexpr quint32 Green = 0xff00ff00;
constexpr quint32 Blue = 0xff0000ff;
constexpr quint32 Grey = 0xff808080;

// fill() with a number stores it as the raw pixel, so the caller passes a premultiplied value,
// with no channel above the alpha.
QImage filled(const QSize &size, quint32 pixel)
{
    QImage image(size, Raster::LayerFormat);
    image.fill(pixel);
    return image;
}

// The offset is where the image's top left corner lies in the picture, and it may be negative.
CompositeLayer raster(const QImage &image, BlendMode mode = BlendMode::SourceOver,
                      qreal opacity = 1.0, const QPoint &offset = QPoint())
{
    CompositeLayer layer;
    layer.image = image;
    layer.mode = mode;
    layer.opacity = opacity;
    layer.offset = offset;
    return layer;
}

// The flag alone does not decide isolation: a group with a mode other than source-over is
// composited by itself even when isolated is false, as a row of groups_data() checks.
CompositeLayer group(Layers children, bool isolated, qreal opacity = 1.0,
                     BlendMode mode = BlendMode::SourceOver)
{
    CompositeLayer layer;
    layer.isGroup = true;
    layer.isolated = isolated;
    layer.opacity = opacity;
    layer.mode = mode;
    layer.children = std::move(children);
    return layer;
}

// A tree that uses every kind of node: layers reaching beyond the picture
// on every side, a non-separable mode, a partly transparent layer, an
// isolated group with a mode, a pass-through group at part opacity holding
// a multiply layer, and a destination-in layer smaller than the picture
// inside an isolated group.
Layers mixedTree()
{
    // Together the layers reach from -10 to 49 across and from -10 to 37 down, which the rectangle
    // in anyAreaMatchesTheWholePicture() has to contain.
    return {
            raster(noiseLayer(QSize(50, 40), 1), BlendMode::SourceOver, 1.0, QPoint(-5, -5)),
            raster(noiseLayer(QSize(20, 20), 2), BlendMode::Hue, 1.0, QPoint(30, 18)),
            group({raster(noiseLayer(QSize(25, 12), 3), BlendMode::SourceOver, 0.7, QPoint(3, 4)),
                   raster(noiseLayer(QSize(10, 30), 4), BlendMode::Screen, 1.0, QPoint(15, -10))},
                  false, 1.0, BlendMode::Multiply),
            group({raster(noiseLayer(QSize(30, 10), 5), BlendMode::Multiply, 1.0, QPoint(-8, 20)),
                   raster(noiseLayer(QSize(12, 12), 6), BlendMode::ColorDodge, 0.5, QPoint(8, 8))},
                  false, 0.6),
            group({raster(filled(QSize(40, 30), 0x80402010)),
                   raster(filled(QSize(6, 5), 0xff000000), BlendMode::DestinationIn, 1.0,
                          QPoint(20, 3))},
                  true, 0.9, BlendMode::Difference),
    };
}

} // namespace

// The compositor of layer trees: isolated and pass-through groups, layers
// placed anywhere, and any rectangle of the picture composited alone.
class TestGroupCompositor : public QObject
{
    Q_OBJECT

private slots:
    void groups_data();
    void groups();
    void layerBeyondThePictureIsCroppedToTheArea();
    void anyAreaMatchesTheWholePicture_data();
    void anyAreaMatchesTheWholePicture();
    void destinationInClearsOutsideItsBounds_data();
    void destinationInClearsOutsideItsBounds();
    void targetOfAnotherFormatIsConverted();
};

void TestGroupCompositor::groups_data()
{
    QTest::addColumn<quint32>("backdrop");
    QTest::addColumn<Layers>("layers");
    QTest::addColumn<quint32>("expected");

    // The grey is 128, so multiplying it with red gives 255 * 128 / 255 = 128 in the red channel
    // and 0 in the others, which is 0xff800000.
    const auto multiplyGrey = [] { return raster(filled(QSize(4, 3), Grey), BlendMode::Multiply); };
    const auto grey = [] { return raster(filled(QSize(4, 3), Grey)); };

    QTest::newRow("pass-through: multiply blends with the backdrop")
            << Red << Layers{group({multiplyGrey()}, false)} << 0xff800000u;
    // Inside the group there is only transparency below, so multiply leaves the plain grey, which
    // then covers the red.
    QTest::newRow("isolated: multiply blends with nothing")
            << Red << Layers{group({multiplyGrey()}, true)} << Grey;
    QTest::newRow("pass-through over transparency")
            << 0u << Layers{group({multiplyGrey()}, false)} << Grey;
    // The grey is composited alone, and the group's mode multiplies the result with the red, which
    // gives the same pixel as the first row.
    QTest::newRow("a group with a mode is isolated")
            << Red << Layers{group({grey()}, false, 1.0, BlendMode::Multiply)} << 0xff800000u;
    // 255 + 0.4 (128 - 255) = 204.2.
    QTest::newRow("pass-through opacity mixes with the backdrop")
            << Red << Layers{group({multiplyGrey()}, false, 0.4)} << 0xffcc0000u;
    // 0.4 * 128 + 0.6 * 255 = 204.2 for red, 0.4 * 128 = 51.2 for the others,
    // both ways.
    QTest::newRow("pass-through source-over at 0.4 as isolated")
            << Red << Layers{group({grey()}, false, 0.4)} << 0xffcc3333u;
    QTest::newRow("isolated source-over at 0.4")
            << Red << Layers{group({grey()}, true, 0.4)} << 0xffcc3333u;
    // The group is mixed in with weight 0, so the backdrop must come back exactly, with no
    // rounding loss.
    QTest::newRow("pass-through at opacity 0")
            << Red << Layers{group({multiplyGrey()}, false, 0.0)} << Red;
    CompositeLayer hidden = group({multiplyGrey()}, true);
    hidden.visible = false;
    QTest::newRow("hidden group") << Red << Layers{hidden} << Red;
    // Multiply over the group's blue, not over the red below the group.
    QTest::newRow("pass-through inside isolated")
            << Red
            << Layers{group({raster(filled(QSize(4, 3), Blue)), group({multiplyGrey()}, false)},
                            true)}
            << 0xff000080u;
    // With no children the group is a transparent layer, and source-over of nothing leaves the
    // red.
    QTest::newRow("empty isolated group") << Red << Layers{group({}, true)} << Red;
    // A destination-in layer that lies wholly outside clears the backdrop,
    // which the opacity then mixes back halfway: 255 / 2 = 127.5.
    QTest::newRow("pass-through opacity over a clearing layer")
            << Red
            << Layers{group({raster(filled(QSize(1, 1), Red), BlendMode::DestinationIn, 1.0,
                                    QPoint(10, 10))},
                            false, 0.5)}
            << 0x80800000u;
}

// The target starts as the backdrop and is composited in place. Backdrop, layers and expected
// result are uniform, so one wrong pixel is enough to fail.
void TestGroupCompositor::groups()
{
    QFETCH(quint32, backdrop);
    QFETCH(Layers, layers);
    QFETCH(quint32, expected);
    QImage target = filled(QSize(4, 3), backdrop);
    QVERIFY(GroupCompositor::composite(layers, &target));
    QCOMPARE(firstDifference(target, filled(target.size(), expected)), QString());
}

void TestGroupCompositor::layerBeyondThePictureIsCroppedToTheArea()
{
    // With the offset (-3, -2), the picture's origin shows layer pixel (3, 2). The 5 x 4 area
    // therefore equals the layer's crop starting there.
    const QImage layer = noiseLayer(QSize(10, 8), 7);
    const QImage shown = GroupCompositor::render(
            {raster(layer, BlendMode::SourceOver, 1.0, QPoint(-3, -2))}, QRect(0, 0, 5, 4));
    QCOMPARE(shown, layer.copy(3, 2, 5, 4));
}

// The destination-in layer covers x 20 to 25 and y 3 to 7: one row lies wholly inside it and one
// crosses its edges. These areas catch a clearing that stops at the layer's bounds or at the wrong
// side of the area.
void TestGroupCompositor::anyAreaMatchesTheWholePicture_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("inside") << QRect(7, 5, 13, 9);
    QTest::newRow("one pixel") << QRect(22, 4, 1, 1);
    QTest::newRow("across the destination-in layer's edge") << QRect(18, 1, 10, 9);
    QTest::newRow("beyond the picture") << QRect(-6, -4, 12, 40);
    QTest::newRow("where only some layers reach") << QRect(36, 20, 8, 8);
}

// What a display that recomposites only its dirty area shows: the same
// pixels as the whole picture composited at once.
void TestGroupCompositor::anyAreaMatchesTheWholePicture()
{
    QFETCH(QRect, area);
    const Layers layers = mixedTree();
    // Contains each layer of the tree and each area of the data rows. An area reaching outside it
    // would be compared with the blank pixels that copy() supplies there.
    const QRect everything(-10, -10, 60, 50);
    const QImage whole = GroupCompositor::render(layers, everything);
    QVERIFY(!whole.isNull());
    const QImage part = GroupCompositor::render(layers, area);
    // Moves the area from picture coordinates to those of the image, whose first pixel is (-10,
    // -10): an area at (7, 5) is found at (17, 15).
    QCOMPARE(part, whole.copy(area.translated(-everything.topLeft())));

    // The same laid onto a backdrop already there.
    QImage target = noiseLayer(area.size(), 8);
    // Transparent except where the loop puts the small target's pixels. What lies around them does
    // not matter, as only the area is compared.
    QImage wholeOnBackdrop = filled(everything.size(), 0);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            wholeOnBackdrop.setPixel(area.topLeft() - everything.topLeft() + QPoint(x, y),
                                     target.pixel(x, y));
    // The third argument is the picture position of the target's top left pixel, so both calls
    // place the layers alike on targets of different size.
    QVERIFY(GroupCompositor::composite(layers, &target, area.topLeft()));
    QVERIFY(GroupCompositor::composite(layers, &wholeOnBackdrop, everything.topLeft()));
    QCOMPARE(target, wholeOnBackdrop.copy(area.translated(-everything.topLeft())));
}

void TestGroupCompositor::destinationInClearsOutsideItsBounds_data()
{
    QTest::addColumn<Layers>("layers");
    QTest::addColumn<quint32>("inside");
    QTest::addColumn<quint32>("outside");
    // Opaque, so what lies under its pixels x 2 to 3 and y 2 to 3 is kept in full, and what lies
    // elsewhere is multiplied by an alpha of zero.
    const CompositeLayer keep
            = raster(filled(QSize(2, 2), 0xff000000), BlendMode::DestinationIn, 1.0, QPoint(2, 2));
    QTest::newRow("on the picture") << Layers{keep} << Red << 0u;
    // A pass-through group has no surface of its own to confine the clearing, so the picture's red
    // outside goes as well.
    QTest::newRow("in a pass-through group") << Layers{group({keep}, false)} << Red << 0u;
    // The group's green is cut to the small layer; the red around it stays.
    QTest::newRow("in an isolated group")
            << Layers{group({raster(filled(QSize(6, 6), Green)), keep}, true)} << Green << Red;
    // A hidden layer must not clear either, although it would change pixels where it has none.
    CompositeLayer hidden = keep;
    hidden.visible = false;
    QTest::newRow("hidden") << Layers{hidden} << Red << Red;
}

void TestGroupCompositor::destinationInClearsOutsideItsBounds()
{
    QFETCH(Layers, layers);
    QFETCH(quint32, inside);
    QFETCH(quint32, outside);
    QImage target = filled(QSize(6, 6), Red);
    QVERIFY(GroupCompositor::composite(layers, &target));
    QImage expected = filled(QSize(6, 6), outside);
    // The same 2 x 2 square at (2, 2) that the data rows' small layer covers.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            expected.setPixel(x, y, inside);
    QCOMPARE(firstDifference(target, expected), QString());
}

void TestGroupCompositor::targetOfAnotherFormatIsConverted()
{
    // This format keeps colour and alpha separate. The half-transparent red has to become
    // 0x80800000 before blending, or its red would count double.
    QImage target(3, 2, QImage::Format_ARGB32);
    target.fill(QColor(255, 0, 0, 128));
    // Alpha comes to 128 + 128 * 127 / 255, about 192 (0xc0). Red is 128 * 127 / 255, about 64
    // (0x40), and the green of 0x80 lies on top unchanged.
    QVERIFY(GroupCompositor::composite({raster(filled(QSize(3, 2), 0x80008000))}, &target));
    QCOMPARE(target.format(), Raster::LayerFormat);
    // Half green over half red: alpha 0.75, red 0.25, green 0.5.
    QCOMPARE(firstDifference(target, filled(target.size(), 0xc0408000)), QString());
}

// Runs without an application object, as the tests only work on images and need neither windows
// nor events.
QTEST_APPLESS_MAIN(TestGroupCompositor)
#include "tst_groupcompositor.moc"
