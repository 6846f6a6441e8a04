// The layer tree of OpenRaster files: a re-save with no change writes the
// same tree, attributes and pixels; the compositor draws files as the
// programs that wrote them; edits of the canvas's five layers go back into
// their places and nowhere else.

#include "io/fivelayermapping.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "io/ziparchivereader.h"
#include "io/ziparchivewriter.h"
#include "layers/treecompositor.h"

#include "filebytes.h"

#include <QPainter>
#include <QtTest>

#include <cmath>

namespace {

QString dataFile(const QString &name)
{
    return QFINDTESTDATA("../../data/openraster/" + name);
}

QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QByteArray oraFile(const QByteArray &stackXml, const QList<QPair<QString, QByteArray>> &entries)
{
    ZipArchiveWriter zip;
    zip.add("mimetype", "image/openraster", ZipArchiveWriter::Stored);
    zip.add("stack.xml", stackXml, ZipArchiveWriter::Deflated);
    for (const auto &entry : entries)
        zip.add(entry.first, entry.second, ZipArchiveWriter::Deflated);
    QByteArray bytes;
    if (!zip.finish(&bytes))
        qFatal("cannot build a test archive: %s", qPrintable(zip.errorString()));
    return bytes;
}

// Where two nodes differ, as a path and what differs; empty where equal.
QString nodeDifference(const LayerNode &a, const LayerNode &b, const QString &path)
{
    const QString here = path + QLatin1Char('/') + a.name;
    if (a.kind != b.kind)
        return here + QStringLiteral(": kind");
    if (a.name != b.name)
        return here + QStringLiteral(": name ") + b.name;
    if (a.visible != b.visible)
        return here + QStringLiteral(": visibility");
    if (std::abs(a.opacity - b.opacity) > 1e-6)
        return here + QStringLiteral(": opacity %1, %2").arg(a.opacity).arg(b.opacity);
    if (a.blendMode() != b.blendMode())
        return here + QStringLiteral(": composite-op %1, %2").arg(a.blendMode(), b.blendMode());
    if (a.position != b.position)
        return here + QStringLiteral(": position");
    if (a.isolate != b.isolate)
        return here + QStringLiteral(": isolation");
    if (a.otherAttributes != b.otherAttributes)
        return here + QStringLiteral(": other attributes");
    if (!a.isGroup()) {
        if (a.image.size() != b.image.size())
            return here + QStringLiteral(": image size");
        if (a.image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            != b.image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            return here + QStringLiteral(": pixels");
    }
    if (a.children.size() != b.children.size())
        return here
                + QStringLiteral(": %1 children, then %2")
                          .arg(a.children.size())
                          .arg(b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i) {
        const QString difference = nodeDifference(a.children[i], b.children[i], here);
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

QString treeDifference(const LayerTree &a, const LayerTree &b)
{
    if (a.size != b.size)
        return QStringLiteral("picture size");
    if (a.imageAttributes != b.imageAttributes)
        return QStringLiteral("image attributes");
    if (a.otherFiles != b.otherFiles)
        return QStringLiteral("other files");
    return nodeDifference(a.root, b.root, QString());
}

// The largest difference of one premultiplied channel outside the areas
// left out, and where.
QString largestDifference(const QImage &actual, const QImage &expected, const QRegion &leftOut,
                          int *largest)
{
    *largest = 0;
    QString where;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (leftOut.contains(QPoint(x, y)))
                continue;
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            const int d = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))),
                               qMax(qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))));
            if (d > *largest) {
                *largest = d;
                where = QStringLiteral("at (%1, %2): %3, expected %4")
                                .arg(x)
                                .arg(y)
                                .arg(p, 8, 16, QLatin1Char('0'))
                                .arg(q, 8, 16, QLatin1Char('0'));
            }
        }
    }
    return where;
}

// Every attribute another program could write, a nested group with offsets,
// a PNG shared by two layers and a file no layer uses.
QByteArray keptAttributesFile()
{
    const QByteArray red = encodeImage(solid({3, 2}, Qt::red), "png");
    const QByteArray blue = encodeImage(solid({4, 4}, QColor(0, 0, 255, 128)), "png");
    return oraFile("<?xml version='1.0' encoding='UTF-8'?>\n"
                   "<image version='0.0.5' w='10' h='8' xmlns:other='urn:other' xres='300' "
                   "other:mood='calm'>"
                   "<stack name='root' krita:uuid='r' xmlns:krita='urn:krita'>"
                   "<stack name='inner' x='2' y='1' opacity='0.5' isolation='isolate' "
                   "selected='true'>"
                   "<layer name='a' src='data/r.png' x='-3' y='7' krita:locked='1' "
                   "composite-op='svg:hue' zzz='last'/>"
                   "<layer name='b' src='data/r.png' x='8' visibility='hidden'/>"
                   "</stack>"
                   "<layer name='odd' src='data/b.png' composite-op='krita:dissolve' "
                   "opacity='0.25' x='20' y='20'/>"
                   "</stack></image>",
                   {{"data/r.png", red}, {"data/b.png", blue}, {"notes/settings.json", "{}"}});
}

} // namespace

class TestLayerTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reSaveChangesNothing_data();
    void reSaveChangesNothing();
    void compositesAsTheWritingProgram_data();
    void compositesAsTheWritingProgram();
    void editedLayerGoesBackIntoItsPlace();
    void layerPaintedIntoAnEmptySlotIsAddedOnTop();
    void blendModesAtTheirEdges_data();
    void blendModesAtTheirEdges();
    void groupsIsolatedAndPassingThrough();

private:
    QTemporaryDir dir;
};

void TestLayerTree::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestLayerTree::reSaveChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const auto file = [](const QString &name) {
        QFile in(dataFile(name));
        if (!in.open(QIODevice::ReadOnly))
            qFatal("missing test file %s", qPrintable(name));
        return in.readAll();
    };
    QTest::newRow("Krita 5, five layers") << file("written-by-krita.ora");
    QTest::newRow("MyPaint 2, five layers and its background") << file("written-by-mypaint.ora");
    QTest::newRow("hand-written, every blend mode") << file("hand-written-modes.ora");
    QTest::newRow("Krita 5, every blend mode") << file("modes-by-krita.ora");
    QTest::newRow("MyPaint 2, every blend mode") << file("modes-by-mypaint.ora");
    QTest::newRow("attributes of other programs, a shared PNG") << keptAttributesFile();
}

void TestLayerTree::reSaveChangesNothing()
{
    QFETCH(QByteArray, bytes);
    OpenRasterReader reader;
    QVERIFY2(reader.read(bytes), qPrintable(reader.errorString()));
    // Written from the canvas's five layers as read, unchanged.
    QByteArray written;
    OpenRasterWriter writer;
    QVERIFY2(writer.encode(reader.picture(), &written), qPrintable(writer.errorString()));
    OpenRasterReader again;
    QVERIFY2(again.read(written), qPrintable(again.errorString()));
    QCOMPARE(treeDifference(again.tree(), reader.tree()), QString());
    for (int i = 0; i < FiveLayerMapping::SlotCount; ++i) {
        QCOMPARE(again.picture().layers[i].image, reader.picture().layers[i].image);
        QCOMPARE(again.picture().layers[i].visible, reader.picture().layers[i].visible);
    }
    // Layers that shared a file still do, once in the archive.
    ZipArchiveReader original, resaved;
    QVERIFY(original.open(bytes) && resaved.open(written));
    const auto pngs = [](const ZipArchiveReader &zip) {
        int count = 0;
        for (const QString &name : zip.entryNames())
            count += name.endsWith(".png") && name != "mergedimage.png"
                    && !name.startsWith("Thumbnails/") && !name.contains("background-")
                    && !name.contains("-tile");
        return count;
    };
    QVERIFY(pngs(resaved) <= pngs(original));
}

void TestLayerTree::compositesAsTheWritingProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRegion>("departs");
    QTest::addColumn<int>("tolerance");
    // Krita composites every mode as the W3C formulas, to one level of
    // rounding in opaque pixels of opaque sources. A translucent source's
    // colour is coarser in premultiplied 8-bit pixels than in Krita's
    // straight ones, and Krita rounds its 8-bit steps where the result is
    // translucent: there up to three levels apart. It departs from the
    // formulas for svg:plus, whose alpha it adds as source-over does (the
    // strip at x 64), and for svg:color-burn of a source channel near 0 (the
    // strip at x 28, where 1 / source magnifies its rounding):
    // blendModesAtTheirEdges checks both against the formulas. MyPaint 2
    // composites its root with its own spectral mixing (mypaint:spectral-wgm),
    // not as OpenRaster does, so its files are not compared.
    const QRegion departs = QRegion(64, 0, 4, 48) + QRegion(28, 0, 4, 48);
    QTest::newRow("Krita 5, five layers") << "written-by-krita.ora" << QRegion() << 1;
    QTest::newRow("Krita 5, every blend mode") << "modes-by-krita.ora" << departs << 3;
}

void TestLayerTree::compositesAsTheWritingProgram()
{
    QFETCH(QString, file);
    QFETCH(QRegion, departs);
    QFETCH(int, tolerance);
    OpenRasterReader reader;
    QVERIFY2(reader.read(dataFile(file)), qPrintable(reader.errorString()));
    ZipArchiveReader zip;
    QFile in(dataFile(file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(zip.open(in.readAll()));
    QByteArray merged;
    QVERIFY(zip.read("mergedimage.png", 1 << 24, &merged));
    const QImage expected = QImage::fromData(merged, "png");
    const QImage actual = TreeCompositor::flattened(reader.tree());
    QCOMPARE(actual.size(), expected.size());
    int largest = 0;
    const QString where = largestDifference(actual, expected, departs, &largest);
    QVERIFY2(largest <= tolerance, qPrintable(where));
}

void TestLayerTree::editedLayerGoesBackIntoItsPlace()
{
    OpenRasterReader reader;
    QVERIFY2(reader.read(keptAttributesFile()), qPrintable(reader.errorString()));
    const LayerTree &tree = reader.tree();
    // Bottom first: "odd" (its unknown mode keeps it apart), then "inner".
    LayeredPicture edited = reader.picture();
    QImage painted = edited.layers[0].image;
    painted.setPixel(0, 0, 0xff00ff00);
    edited.layers[0].image = painted;
    edited.layers[1].visible = false;
    std::shared_ptr<FiveLayerMapping> saved;
    const LayerTree written = edited.source->treeWith(edited, &saved);

    QCOMPARE(written.root.children.size(), size_t(2));
    const LayerNode &odd = written.root.children[1];
    QCOMPARE(odd.name, QString("odd"));
    QCOMPARE(odd.image, painted); // the pixels as the canvas shows them, at the corner
    QCOMPARE(odd.position, QPoint(0, 0));
    QCOMPARE(odd.opacity, 1.0);
    QCOMPARE(odd.blendMode(), QString("svg:src-over"));
    QCOMPARE(odd.otherAttributes, tree.root.children[1].otherAttributes);
    // Only hidden: the group stays as it was, hidden.
    LayerNode inner = tree.root.children[0];
    inner.visible = false;
    QCOMPARE(nodeDifference(written.root.children[0], inner, QString()), QString());
    QCOMPARE(written.imageAttributes, tree.imageAttributes);
    QCOMPARE(written.otherFiles, tree.otherFiles);

    // Saved again unchanged, the written tree stays as it is.
    edited.source = saved;
    QCOMPARE(treeDifference(saved->treeWith(edited), written), QString());
}

void TestLayerTree::layerPaintedIntoAnEmptySlotIsAddedOnTop()
{
    LayeredPicture fresh;
    fresh.layers.append({solid({6, 4}, Qt::white), true});
    fresh.layers.append({solid({6, 4}, Qt::red), true});
    QByteArray bytes;
    OpenRasterWriter writer;
    QVERIFY(writer.encode(fresh, &bytes));
    OpenRasterReader reader;
    QVERIFY(reader.read(bytes));
    LayeredPicture edited = reader.picture();
    // The canvas grew the layers to its own size with blank pixels: not a change.
    for (int i = 0; i < 5; ++i) {
        QImage grown = solid({9, 7}, i == 0 ? Qt::white : Qt::transparent);
        QPainter(&grown).drawImage(0, 0, edited.layers[i].image);
        edited.layers[i].image = grown;
    }
    QCOMPARE(treeDifference(edited.source->treeWith(edited), reader.tree()), QString());
    edited.layers[3].image.setPixel(8, 6, 0xff0000ff);
    const LayerTree written = edited.source->treeWith(edited);
    QCOMPARE(written.root.children.size(), size_t(3));
    QCOMPARE(written.root.children[0].name, QString("L4"));
    QCOMPARE(written.root.children[0].image, edited.layers[3].image);
    QCOMPARE(written.size, QSize(9, 7));
    QCOMPARE(nodeDifference(written.root.children[1], reader.tree().root.children[0], QString()),
             QString());
}

void TestLayerTree::blendModesAtTheirEdges_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QColor>("backdrop");
    QTest::addColumn<QColor>("source");
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<QColor>("expected");

    const QColor clear = Qt::transparent;
    // Over nothing, every mode leaves the source as it is.
    QTest::newRow("multiply over transparency")
            << "svg:multiply" << clear << QColor(100, 150, 200) << 1.0 << QColor(100, 150, 200);
    QTest::newRow("hue over transparency")
            << "svg:hue" << clear << QColor(10, 200, 90) << 1.0 << QColor(10, 200, 90);
    QTest::newRow("multiply by white") << "svg:multiply" << QColor(30, 60, 90) << QColor(Qt::white)
                                       << 1.0 << QColor(30, 60, 90);
    QTest::newRow("screen with black")
            << "svg:screen" << QColor(30, 60, 90) << QColor(Qt::black) << 1.0 << QColor(30, 60, 90);
    QTest::newRow("difference at half opacity")
            << "svg:difference" << QColor(200, 200, 200) << QColor(Qt::white) << 0.5
            << QColor(128, 128, 128);
    // Grey's hue and saturation are nothing: the backdrop's luminosity on grey.
    QTest::newRow("hue of grey") << "svg:hue" << QColor(255, 0, 0) << QColor(128, 128, 128) << 1.0
                                 << QColor(77, 77, 77);
    QTest::newRow("luminosity of white") << "svg:luminosity" << QColor(255, 0, 0)
                                         << QColor(Qt::white) << 1.0 << QColor(Qt::white);
    QTest::newRow("color onto grey") << "svg:color" << QColor(128, 128, 128) << QColor(255, 0, 0)
                                     << 1.0 << QColor(255, 74, 74);
    QTest::newRow("color-dodge of white") << "svg:color-dodge" << QColor(1, 100, 0)
                                          << QColor(Qt::white) << 1.0 << QColor(255, 255, 0);
    // Alpha adds up as the colours do, both clamped.
    QTest::newRow("plus at 80 % opacity")
            << "svg:plus" << QColor(100, 200, 0, 165) << QColor(60, 100, 255, 234) << 0.8
            << QColor(109, 202, 187, 255);
    // 1 - min(1, (1 - Cb) / Cs): a small source keeps a little of the backdrop.
    QTest::newRow("color-burn of a small source") << "svg:color-burn" << QColor(0, 0, 250)
                                                  << QColor(0, 0, 100) << 1.0 << QColor(0, 0, 242);
    QTest::newRow("dst-in at half opacity") << "svg:dst-in" << QColor(0, 0, 255) << QColor(Qt::red)
                                            << 0.5 << QColor(0, 0, 255, 128);
    QTest::newRow("fully transparent source")
            << "svg:color-burn" << QColor(9, 9, 9) << QColor(0, 0, 0, 0) << 1.0 << QColor(9, 9, 9);
}

void TestLayerTree::blendModesAtTheirEdges()
{
    QFETCH(QString, mode);
    QFETCH(QColor, backdrop);
    QFETCH(QColor, source);
    QFETCH(qreal, opacity);
    QFETCH(QColor, expected);
    QImage target = solid({3, 3}, backdrop);
    TreeCompositor::blend(&target, solid({3, 3}, source), QPoint(0, 0), opacity, mode);
    const QRgb actual = target.pixel(1, 1);
    const QRgb wanted = qPremultiply(expected.rgba());
    using Channel = int (*)(QRgb);
    const Channel channels[] = {qRed, qGreen, qBlue, qAlpha};
    for (const Channel channel : channels)
        QVERIFY2(qAbs(channel(actual) - channel(wanted)) <= 1,
                 qPrintable(QString::number(actual, 16) + " " + QString::number(wanted, 16)));
}

void TestLayerTree::groupsIsolatedAndPassingThrough()
{
    // A multiply layer in a group over grey paper: passing through, it darkens
    // the paper; isolated, it meets nothing and stays as it is.
    LayerTree tree;
    tree.size = QSize(4, 4);
    LayerNode group = LayerNode::group("group");
    LayerNode ink = LayerNode::raster("ink", solid({2, 2}, QColor(0, 0, 255)), QPoint(1, 1));
    ink.compositeOp = "svg:multiply";
    group.children.push_back(ink);
    group.position = QPoint(1, 0); // adds to its layers' positions
    tree.root.children.push_back(group);
    tree.root.children.push_back(LayerNode::raster("paper", solid({4, 4}, QColor(128, 128, 128))));

    QImage passing = TreeCompositor::flattened(tree);
    QCOMPARE(passing.pixel(2, 1), qRgb(0, 0, 128));
    QCOMPARE(passing.pixel(1, 1), qRgb(128, 128, 128));
    tree.root.children[0].isolate = true;
    QImage isolated = TreeCompositor::flattened(tree);
    QCOMPARE(isolated.pixel(2, 1), qRgb(0, 0, 255));
    QCOMPARE(isolated.pixel(3, 2), qRgb(0, 0, 255));
    // A group with a blend mode is isolated even where it says auto.
    tree.root.children[0].isolate = false;
    tree.root.children[0].compositeOp = "svg:screen";
    QCOMPARE(TreeCompositor::flattened(tree).pixel(2, 1), qRgb(128, 128, 255));
    // A dst-in layer keeps nothing of the backdrop outside its own pixels.
    tree.root.children[0].compositeOp.clear();
    tree.root.children[0].children[0].compositeOp = "svg:dst-in";
    const QImage cut = TreeCompositor::flattened(tree);
    QCOMPARE(cut.pixel(2, 1), qRgb(128, 128, 128));
    QCOMPARE(qAlpha(cut.pixel(0, 0)), 0);
}

QTEST_MAIN(TestLayerTree)

#include "tst_layertree.moc"
