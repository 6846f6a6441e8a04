// OpenRaster files: Nibora's own pictures come back pixel for pixel, files
// written to the format's description by other programs show as their writer
// would, and damaged or hostile files are refused with their reason.

#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "io/ziparchivereader.h"
#include "io/ziparchivewriter.h"

#include "addressspace.h"
#include "filebytes.h"
#include "imagediff.h"
#include "noiselayer.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>

#include <iostream>
#include <limits>

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// Makes an image of one flat colour. The default format is not premultiplied, as suits the PNG
// files built from it; a caller that needs a ready layer or a 16-bit source passes the format
// itself.
QImage solid(const QSize &size, const QColor &color, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// An OpenRaster archive as another program would write it.
QByteArray oraFile(const QByteArray &stackXml, const Entries &entries, bool withMimetype = true)
{
    ZipArchiveWriter zip;
    // Stored and added ahead of the other entries, so that its text stands readable near the start
    // of the archive. Without the flag the archive has no such entry at all.
    if (withMimetype)
        zip.add("mimetype", "image/openraster", ZipArchiveWriter::Stored);
    // A null array leaves the entry out, which is how the "no stack.xml" row gets its file; an
    // empty but non-null one would still be written.
    if (!stackXml.isNull())
        zip.add("stack.xml", stackXml, ZipArchiveWriter::Deflated);
    for (const auto &entry : entries)
        zip.add(entry.first, entry.second, ZipArchiveWriter::Deflated);
    QByteArray bytes;
    // A helper that returns a value cannot use QVERIFY, which returns from the function without
    // one, so a failure here ends the whole program.
    if (!zip.finish(&bytes))
        qFatal("cannot build a test archive: %s", qPrintable(zip.errorString()));
    return bytes;
}

// Wraps layer elements in a complete stack.xml. The content is pasted in without escaping, so a
// row can put markup, entities or broken nesting into it. The first element of the content is the
// topmost layer.
QByteArray stack(int width, int height, const QByteArray &content)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<image version='0.0.5' w='"
            + QByteArray::number(width) + "' h='" + QByteArray::number(height) + "'><stack>"
            + content + "</stack></image>\n";
}

// The premultiplied pixel of a colour, as the layers hold it.
QRgb premultiplied(const QColor &color)
{
    // Half-transparent red, (255, 0, 0, 128), becomes 0x80800000: 255 * 128 / 255 = 128 in the red
    // channel. Qt::transparent becomes 0.
    return qPremultiply(color.rgba());
}

// The largest difference of one channel between two pixels.
int channelDistance(QRgb a, QRgb b)
{
    // Alpha counts as a channel too, so two pixels of equal colour but different opacity are
    // apart.
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
}

// A pixel expected at a point of one layer, or of the flattened picture (layer -1).
struct Probe
{
    // Index into the picture's layers counted from the bottom, 0 being the lowest; a negative one
    // selects the flattened picture.
    int layer;
    // In the picture's coordinates, and it has to lie inside the picture: the pixel is fetched
    // from the scan line without a range check.
    QPoint point;
    // Given unpremultiplied, as a person would write it; the comparison premultiplies it.
    QColor color;
};

// Where the picture differs from a probe by more than one step of rounding.
QString probeMismatch(const LayeredPicture &picture, const QList<Probe> &probes)
{
    // Flattened once before the loop, as several probes of one row may ask for it.
    const QImage flat = picture.flattened();
    for (const Probe &probe : probes) {
        const QImage &image = probe.layer < 0 ? flat : picture.layers[probe.layer].image;
        // Takes the stored 32 bits as they are, premultiplied, so that the expected colour has to
        // be brought into the same form before the two are compared.
        const QRgb actual = reinterpret_cast<const QRgb *>(
                image.constScanLine(probe.point.y()))[probe.point.x()];
        const QRgb expected = premultiplied(probe.color);
        // One step is allowed because blending and premultiplying both round to whole numbers. The
        // first probe that is farther off ends the search and is described; a null string means
        // that every probe matched.
        if (channelDistance(actual, expected) > 1)
            return QString("layer %1 at (%2, %3): %4, expected %5")
                    .arg(probe.layer)
                    .arg(probe.point.x())
                    .arg(probe.point.y())
                    .arg(actual, 8, 16, QChar('0'))
                    .arg(expected, 8, 16, QChar('0'));
    }
    return {};
}

} // namespace

// Qt Test keeps the cells of a data table as QVariant values, so addColumn and QFETCH need these
// two types known to the meta-type system.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(QList<Probe>)

class TestOpenRaster : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the sample is ready for the tests that
    // write it.
    void initTestCase();
    void roundTripKeepsEveryLayerAndVisibility();
    void writtenArchiveFollowsTheFormat();
    void failedWriteKeepsExistingFile();
    // Qt Test pairs a function with the one named the same plus _data: that one fills a table, and
    // the test runs once for every row of it.
    void readsFeaturesOfOtherWriters_data();
    void readsFeaturesOfOtherWriters();
    void readsFilesOfOtherPrograms_data();
    void readsFilesOfOtherPrograms();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void refusesWhatIsNoRegularFile();
    void readingWasQuadraticInAttributes();
    void sharedLayerFileWasDecodedForEveryLayer();
    void readStopsWhenAskedAndTellsItsProgress();
    void memoryFailureWasReportedAsDamage();

private:
    // Shared by the tests that need real files, under a different name in each, and removed
    // together with its contents when the test object goes.
    QTemporaryDir dir;
    // Filled in initTestCase and only read afterwards: five layers, 67 x 41 pixels, with those at
    // index 2 and 4 hidden.
    LayeredPicture sample;
};

void TestOpenRaster::initTestCase()
{
    QVERIFY(dir.isValid());
    // Noise over the whole alpha range in every layer, the bottom opaque, two
    // hidden, one layer smaller than the others.
    const QSize size(67, 41);
    for (int i = 0; i < 5; ++i) {
        // A seed of its own for every layer, 17 to 21, so that two layers swapped on the way
        // through a file would show as a difference. Index 3 is the small one.
        QImage image = noiseLayer(i == 3 ? QSize(30, 20) : size, 17 + i);
        // RGB32 has no alpha, so going through it makes the noise opaque; the second conversion
        // brings it back to the format a layer must have.
        if (i == 0)
            image = image.convertToFormat(QImage::Format_RGB32)
                            .convertToFormat(LayeredPicture::Format);
        sample.layers.append({image, i != 2 && i != 4});
    }
}

void TestOpenRaster::roundTripKeepsEveryLayerAndVisibility()
{
    // Writes the sample to a real file, reads it back with a separate reader and compares layer by
    // layer. No tolerance is given here, unlike in the probes: the files hold the pixels without
    // loss.
    const QString file = dir.filePath("round.ora");
    OpenRasterWriter writer;
    QVERIFY2(writer.write(sample, file), qPrintable(writer.errorString()));

    OpenRasterReader reader;
    QVERIFY2(reader.read(file), qPrintable(reader.errorString()));
    const LayeredPicture &read = reader.picture();
    QCOMPARE(read.layers.size(), 5);
    // A notice tells of something that could not be kept as it was. The program's own files must
    // not cause one.
    QVERIFY(reader.notices().isEmpty());
    for (int i = 0; i < 5; ++i) {
        const QImage &original = sample.layers[i].image;
        const QImage &back = read.layers[i].image;
        QCOMPARE(back.format(), LayeredPicture::Format);
        // Every layer comes back at the picture's size, the original in its corner.
        QCOMPARE(back.size(), sample.size());
        // Compared inside the original's rectangle only, as the layer that came back may be
        // larger. The helper's text names the place that differs, and an empty one means equality.
        const QString difference = firstDifference(back, original, original.rect());
        QVERIFY2(difference.isEmpty(), qPrintable(QString("layer %1 %2").arg(i).arg(difference)));
        // For the 30 pixel wide layer this walks columns 30 to 66, which must be fully
        // transparent. For a layer of full width the inner loop does not run.
        for (int y = 0; y < back.height(); ++y)
            for (int x = original.width(); x < back.width(); ++x)
                QCOMPARE(back.pixel(x, y), 0u);
        QCOMPARE(read.layers[i].visible, sample.layers[i].visible);
    }
}

void TestOpenRaster::writtenArchiveFollowsTheFormat()
{
    // Encodes into memory and examines the bytes first by their fixed offsets and then through the
    // ZIP and XML readers, so that a mistake shared by the program's own reader and writer can't
    // hide here.
    QByteArray bytes;
    OpenRasterWriter writer;
    QVERIFY(writer.encode(sample, &bytes));

    // "mimetype" first, stored, with no extra field: its content at byte 38.
    QCOMPARE(bytes.left(4), QByteArray("PK\x03\x04"));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 8), quint16(0)); // stored
    // The fixed part of a ZIP local header is 30 bytes. The name length stands at offset 26 and
    // the extra field's length at 28, so the content begins at 30 + 8 + 0 = 38.
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 26), quint16(8));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(0));
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(bytes.mid(38, 16), QByteArray("image/openraster"));

    ZipArchiveReader zip;
    QVERIFY(zip.open(bytes));
    QByteArray xml;
    QVERIFY(zip.read("stack.xml", 1 << 20, &xml));
    QXmlStreamReader stack(xml);
    QStringList names, sources, visibility;
    // The loop goes down from image into stack and then from layer to layer. It ends when
    // readNextStartElement meets the closing tag of the stack, for which it returns false.
    while (stack.readNextStartElement()) {
        if (stack.name() == QLatin1String("image")) {
            QCOMPARE(stack.attributes().value("w").toInt(), 67);
            QCOMPARE(stack.attributes().value("h").toInt(), 41);
            QCOMPARE(stack.attributes().value("version"), QLatin1String("0.0.5"));
        } else if (stack.name() == QLatin1String("layer")) {
            names << stack.attributes().value("name").toString();
            sources << stack.attributes().value("src").toString();
            visibility << stack.attributes().value("visibility").toString();
            // Moves past the layer's end. Without it the next call would meet that end first and
            // return false, and the loop would stop after one layer.
            stack.skipCurrentElement();
        }
    }
    QVERIFY(!stack.hasError());
    // The file lists the top layer first while the picture holds the bottom one first, so L5 is
    // index 4. The two hidden layers, index 2 and 4, are therefore L3 and L5.
    QCOMPARE(names, QStringList({"L5", "L4", "L3", "L2", "L1"}));
    QCOMPARE(visibility, QStringList({"hidden", "visible", "hidden", "visible", "visible"}));
    for (const QString &source : sources) {
        QByteArray layer;
        QVERIFY2(zip.read(source, 1 << 24, &layer), qPrintable(source));
        QVERIFY(QImage::fromData(layer, "png").size().isValid());
    }

    // The merged image is the visible layers over each other (to the
    // rounding of QPainter's source-over, one level), the thumbnail the same
    // at most 256 pixels a side.
    QByteArray merged, thumbnail;
    QVERIFY(zip.read("mergedimage.png", 1 << 24, &merged));
    QVERIFY(zip.read("Thumbnails/thumbnail.png", 1 << 24, &thumbnail));
    const QImage mergedImage
            = QImage::fromData(merged, "png").convertToFormat(QImage::Format_RGB32);
    // The bottom layer is opaque and can be the base directly. Of the others only index 1 and 3
    // are painted, since 2 and 4 are hidden.
    QImage expected = sample.layers[0].image.convertToFormat(QImage::Format_RGB32);
    {
        // The inner block ends the painter before the pixels of the image are read below.
        QPainter painter(&expected);
        painter.drawImage(0, 0, sample.layers[1].image);
        painter.drawImage(0, 0, sample.layers[3].image);
    }
    // Keeps the worst difference over the whole picture rather than stopping at the first, so that
    // a failure tells how far off the blending is.
    int farthest = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            farthest = qMax(farthest,
                            channelDistance(mergedImage.pixel(x, y), expected.pixel(x, y)));
    QVERIFY2(farthest <= 1, qPrintable(QString::number(farthest)));
    // Both sides are under 256 already, so the thumbnail keeps the picture's size and is not
    // enlarged.
    QCOMPARE(QImage::fromData(thumbnail, "png").size(), QSize(67, 41));

    LayeredPicture large;
    // A wide picture to test the scaling: the width goes from 1000 to 256, and 300 * 256 / 1000 =
    // 76.8 is cut to 76, not rounded up.
    large.layers.append({solid({1000, 300}, Qt::white, LayeredPicture::Format), true});
    QVERIFY(writer.encode(large, &bytes));
    QVERIFY(zip.open(bytes));
    QVERIFY(zip.read("Thumbnails/thumbnail.png", 1 << 24, &thumbnail));
    QCOMPARE(QImage::fromData(thumbnail, "png").size(), QSize(256, 76));
}

void TestOpenRaster::failedWriteKeepsExistingFile()
{
    // Puts a known file in place, lets two writes fail, one of them aimed at that very file, and
    // then checks that its content is unchanged.
    const QString file = dir.filePath("kept.ora");
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("earlier work");
    existing.close();

    OpenRasterWriter writer;
    // A picture without layers has nothing to save. It must be refused before the target is
    // touched, or the earlier content would be lost.
    QVERIFY(!writer.write(LayeredPicture(), file));
    QVERIFY2(writer.errorString().contains("empty"), qPrintable(writer.errorString()));
    QVERIFY(!writer.write(sample, dir.filePath("no/such/folder/x.ora")));
    QVERIFY2(writer.errorString().contains("does not exist"), qPrintable(writer.errorString()));

    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("earlier work"));
    // The wildcard would also list a temporary or backup file left beside the target under a
    // longer name, so a failed write has to clean up after itself too.
    QCOMPARE(QDir(dir.path()).entryList({"kept.ora*"}, QDir::Files), QStringList("kept.ora"));
}

void TestOpenRaster::readsFeaturesOfOtherWriters_data()
{
    // Every row gives a stack.xml, the files it refers to, the expected visibility of the five
    // layers from the bottom up, the pixels to probe and the number of notices.
    QTest::addColumn<QByteArray>("stackXml");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QList<Probe>>("probes");
    // Counts what the reader had to change or leave out in a way that the user should know about;
    // 0 means that the picture was taken over faithfully.
    QTest::addColumn<int>("notices");

    const QSize size(8, 6);
    const QByteArray white = encodeImage(solid(size, Qt::white), "png");
    const QByteArray red = encodeImage(solid({2, 2}, Qt::red), "png");
    // Five, whatever the file holds: the reader fills up with empty layers, and those count as
    // visible.
    const QList<bool> allShown(5, true);

    // The one layer of the file lands at index 0. The layers above it must exist and be
    // transparent, which the probes check at index 1 and 4.
    QTest::newRow("one layer, the rest empty")
            << stack(8, 6, "<layer name='paper' src='data/a.png'/>")
            << Entries{{"data/a.png", white}} << allShown
            << QList<Probe>{{0, {7, 5}, Qt::white},
                            {1, {7, 5}, Qt::transparent},
                            {4, {0, 0}, Qt::transparent},
                            {-1, {3, 3}, Qt::white}}
            << 0;
    // The last element is the bottom layer, so the red square at (-1, -1) is index 1 and keeps
    // just its pixel at (0, 0). The one at (5, 1) is index 2 and covers columns 5 to 6 and rows 1
    // to 2.
    QTest::newRow("offsets, negative ones too, cut at the edge")
            << stack(8, 6,
                     "<layer src='data/r.png' x='5' y='1'/>"
                     "<layer src='data/r.png' x='-1' y='-1'/>"
                     "<layer src='data/w.png'/>")
            << Entries{{"data/w.png", white}, {"data/r.png", red}} << allShown
            << QList<Probe>{{1, {0, 0}, Qt::red},         {1, {1, 1}, Qt::transparent},
                            {2, {5, 1}, Qt::red},         {2, {6, 2}, Qt::red},
                            {2, {4, 1}, Qt::transparent}, {2, {7, 1}, Qt::transparent},
                            {-1, {6, 2}, Qt::red},        {-1, {0, 0}, Qt::red}}
            << 0;
    // A layer has no opacity of its own here, so 0.5 goes into the alpha: 255 * 0.5 is about 128.
    // Over white the other half shows through, giving 255 - 128 = 127 in green and blue.
    QTest::newRow("opacity baked into the pixels")
            << stack(8, 6, "<layer src='data/r.png' opacity='0.5'/><layer src='data/w.png'/>")
            << Entries{{"data/w.png", white}, {"data/r.png", red}} << allShown
            << QList<Probe>{{1, {0, 0}, QColor(255, 0, 0, 128)}, {-1, {1, 1}, QColor(255, 127, 127)}}
            << 0;
    // Hiding must not cost the pixels: index 1 still holds its red while the flattened picture
    // shows the white below it.
    QTest::newRow("hidden layer stays hidden with its content")
            << stack(8, 6, "<layer src='data/r.png' visibility='hidden'/><layer src='data/w.png'/>")
            << Entries{{"data/w.png", white}, {"data/r.png", red}}
            << QList<bool>{true, false, true, true, true}
            << QList<Probe>{{1, {0, 0}, Qt::red}, {-1, {0, 0}, Qt::white}} << 0;
    // The offsets add up: red covers (2, 2) to (3, 3) and blue, one pixel further right, (3, 2) to
    // (4, 3). The opacity applies to the finished group, so at (3, 3), where both lie, the result
    // is half-transparent blue without a trace of red. Applied to the two layers separately it
    // would let red through.
    QTest::newRow("nested stack flattened into one layer with its opacity")
            << stack(8, 6,
                     "<stack opacity='0.5' x='2' y='2'>"
                     "<layer src='data/b.png' x='1'/><layer src='data/r.png'/></stack>"
                     "<layer src='data/w.png'/>")
            << Entries{{"data/w.png", white},
                       {"data/r.png", red},
                       {"data/b.png", encodeImage(solid({2, 2}, Qt::blue), "png")}}
            << allShown
            << QList<Probe>{{1, {2, 2}, QColor(255, 0, 0, 128)},
                            {1, {3, 3}, QColor(0, 0, 255, 128)},
                            {1, {4, 2}, QColor(0, 0, 255, 128)},
                            {1, {1, 1}, Qt::transparent},
                            {2, {0, 0}, Qt::transparent}}
            << 0;
    // Multiply is a * b / 255: 200 * 100 / 255 = 78 for red and green, 50 * 250 / 255 = 49 for
    // blue. The result depends on what lies below, so it is put into index 0 and index 1 stays
    // empty. Pixels outside the small square keep their colour.
    QTest::newRow("multiply composed with the layer below")
            << stack(8, 6,
                     "<layer src='data/g.png' composite-op='svg:multiply'/>"
                     "<layer src='data/y.png'/>")
            << Entries{{"data/y.png", encodeImage(solid(size, QColor(200, 100, 50)), "png")},
                       {"data/g.png", encodeImage(solid({2, 2}, QColor(100, 200, 250)), "png")}}
            << allShown
            << QList<Probe>{{0, {0, 0}, QColor(78, 78, 49)},
                            {0, {5, 5}, QColor(200, 100, 50)},
                            {1, {0, 0}, Qt::transparent}}
            << 1;
    // At (0, 0) only the screen layer lies over the base: 255 - 55 * 155 / 255 = 222. At (1, 1)
    // the white difference layer inverts that to 255 - 222 = 33. At (2, 1) it meets the bare base,
    // 255 - 200 = 55. The two blended layers together give one notice, not two.
    QTest::newRow("screen and difference")
            << stack(8, 6,
                     "<layer src='data/d.png' composite-op='svg:difference' x='1'/>"
                     "<layer src='data/g.png' composite-op='svg:screen'/>"
                     "<layer src='data/y.png'/>")
            << Entries{{"data/y.png", encodeImage(solid(size, QColor(200, 100, 50)), "png")},
                       {"data/g.png", encodeImage(solid({2, 2}, QColor(100, 200, 250)), "png")},
                       {"data/d.png", encodeImage(solid({2, 2}, QColor(255, 255, 255)), "png")}}
            << allShown
            // screen: 255 - (255 - a)(255 - b) / 255
            << QList<Probe>{{0, {0, 0}, QColor(222, 222, 251)},
                            {0, {1, 1}, QColor(33, 33, 4)},
                            {0, {2, 1}, QColor(55, 155, 205)}}
            << 1;
    // Named in a notice: the layer keeps it, but it is not what the file's writer showed.
    QTest::newRow("unknown blend mode as source-over, on a layer of its own")
            << stack(8, 6,
                     "<layer src='data/r.png' composite-op='krita:dissolve'/>"
                     "<layer src='data/w.png'/>")
            << Entries{{"data/w.png", white}, {"data/r.png", red}} << allShown
            << QList<Probe>{{1, {0, 0}, Qt::red}, {-1, {1, 1}, Qt::red}} << 1;
    // The 20 x 20 image begins two pixels left of the picture and reaches past it on the right and
    // below, so all of the 4 x 3 pixels are covered. Cutting it off needs no notice.
    QTest::newRow("layer larger than the picture")
            << stack(4, 3, "<layer src='data/w.png' x='-2'/>")
            << Entries{{"data/w.png", encodeImage(solid({20, 20}, Qt::green), "png")}} << allShown
            << QList<Probe>{{0, {0, 0}, Qt::green}, {0, {3, 2}, Qt::green}} << 0;
    // Sixteen bits come down to eight by dividing by 257: 65535 / 257 = 255 and 32896 / 257 = 128.
    QTest::newRow("16-bit layer")
            << stack(8, 6, "<layer src='data/deep.png'/>")
            << Entries{{"data/deep.png",
                        encodeImage(solid(size, QColor::fromRgba64(65535, 32896, 0, 65535),
                                          QImage::Format_RGBA64),
                                    "png")}}
            << allShown << QList<Probe>{{0, {4, 4}, QColor(255, 128, 0)}} << 0;
    // Files 0 to 3 take index 0 to 3, and files 4, 5 and 6 share index 4. File 5 is hidden and
    // must stay out of the merge, so (5, 0) is transparent there while (4, 0) and (6, 0) are blue.
    // The merge is told in one notice.
    QTest::newRow("seven layers: the top three merged into L5")
            << stack(8, 6,
                     "<layer src='data/6.png' x='6'/>"
                     "<layer src='data/5.png' x='5' visibility='hidden'/>"
                     "<layer src='data/4.png' x='4'/>"
                     "<layer src='data/3.png' x='3'/>"
                     "<layer src='data/2.png' x='2'/>"
                     "<layer src='data/1.png' x='1'/>"
                     "<layer src='data/0.png'/>")
            << Entries{{"data/0.png", white},
                       {"data/1.png", red},
                       {"data/2.png", red},
                       {"data/3.png", red},
                       {"data/4.png", encodeImage(solid({1, 1}, Qt::blue), "png")},
                       {"data/5.png", encodeImage(solid({1, 1}, Qt::blue), "png")},
                       {"data/6.png", encodeImage(solid({1, 1}, Qt::blue), "png")}}
            << allShown << QList<Probe>{{1, {1, 0}, Qt::red},         {3, {3, 0}, Qt::red},
                                        {3, {5, 0}, Qt::transparent}, {4, {4, 0}, Qt::blue},
                                        {4, {5, 0}, Qt::transparent}, {4, {6, 0}, Qt::blue},
                                        {-1, {6, 0}, Qt::blue}}
            << 1;
    // The start of this row's name is what makes the test leave the mimetype out. Unknown elements
    // appear both beside a layer and inside one; neither may cost the layer or cause a notice.
    QTest::newRow("no mimetype entry, unknown elements skipped")
            << stack(8, 6, "<text>caption</text><layer src='data/w.png'><filter/></layer>")
            << Entries{{"data/w.png", white}} << allShown << QList<Probe>{{0, {0, 0}, Qt::white}}
            << 0;
}

void TestOpenRaster::readsFeaturesOfOtherWriters()
{
    QFETCH(QByteArray, stackXml);
    QFETCH(Entries, entries);
    QFETCH(QList<bool>, visible);
    QFETCH(QList<Probe>, probes);
    QFETCH(int, notices);

    OpenRasterReader reader;
    // Decided by the text of the row's name, so renaming that row changes the archive it tests.
    const bool withMimetype = !QByteArray(QTest::currentDataTag()).startsWith("no mimetype");
    QVERIFY2(reader.read(oraFile(stackXml, entries, withMimetype)),
             qPrintable(reader.errorString()));
    const LayeredPicture &picture = reader.picture();
    QCOMPARE(picture.layers.size(), 5);
    // The expected size is taken from the row's own XML instead of another column. The first start
    // element is image, as the XML declaration before it is passed over.
    QXmlStreamReader xml(stackXml);
    xml.readNextStartElement();
    const QSize size(xml.attributes().value("w").toInt(), xml.attributes().value("h").toInt());
    QList<bool> shown;
    for (const LayeredPicture::Layer &layer : picture.layers) {
        QCOMPARE(layer.image.size(), size);
        QCOMPARE(layer.image.format(), LayeredPicture::Format);
        shown << layer.visible;
    }
    QCOMPARE(shown, visible);
    QCOMPARE(reader.notices().size(), notices);

    // Blending rounds differently from the formulas by one step at most.
    QCOMPARE(probeMismatch(picture, probes), QString());
}

void TestOpenRaster::readsFilesOfOtherPrograms_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QList<Probe>>("probes");
    QTest::addColumn<int>("notices");

    // The picture tests/data/openraster/README describes; the hidden blue
    // square stays in L4 and out of the composite.
    const QList<Probe> picture{{-1, {30, 30}, QColor(255, 63, 0)},
                               {-1, {55, 30}, QColor(255, 116, 0)},
                               {-1, {80, 40}, QColor(127, 227, 42)},
                               {-1, {5, 70}, QColor(255, 255, 245)}};
    // QFINDTESTDATA looks the path up relative to this source file, among other places, so the
    // test need not run from a fixed folder. The extra probes look into single layers, which the
    // shared ones, aimed at the composite, do not.
    QTest::newRow("Krita 5")
            << QFINDTESTDATA("../../data/openraster/written-by-krita.ora") << QSize(120, 80)
            << QList<bool>{true, true, true, false, true}
            << (picture + QList<Probe>{{3, {60, 30}, Qt::blue}, {1, {9, 9}, Qt::transparent}}) << 0;
    // Its own background at the bottom takes none of the five layers; its
    // spectral blending and its gamma are named as not applied.
    QTest::newRow("MyPaint 2")
            << QFINDTESTDATA("../../data/openraster/written-by-mypaint.ora") << QSize(128, 128)
            << QList<bool>{true, true, true, false, true}
            << (picture + QList<Probe>{{3, {60, 30}, Qt::blue}, {0, {125, 125}, Qt::transparent}})
            << 2;
}

void TestOpenRaster::readsFilesOfOtherPrograms()
{
    // Follows the checks for the built archives, but goes through the overload of read that takes
    // a file name, and takes the picture's size from the table.
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QList<bool>, visible);
    QFETCH(QList<Probe>, probes);
    QFETCH(int, notices);

    OpenRasterReader reader;
    QVERIFY2(reader.read(file), qPrintable(reader.errorString()));
    QList<bool> shown;
    for (const LayeredPicture::Layer &layer : reader.picture().layers) {
        QCOMPARE(layer.image.size(), size);
        shown << layer.visible;
    }
    QCOMPARE(shown, visible);
    QCOMPARE(reader.notices().size(), notices);
    QCOMPARE(probeMismatch(reader.picture(), probes), QString());
}

void TestOpenRaster::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the expected message, compared without regard to case. It is there so that a file
    // refused for some other reason than the row intends fails the test.
    QTest::addColumn<QString>("reason");

    const QByteArray white = encodeImage(solid({8, 6}, Qt::white), "png");
    const QByteArray oneLayer = stack(8, 6, "<layer src='data/w.png'/>");
    const Entries whiteEntry{{"data/w.png", white}};

    QTest::newRow("zero bytes") << QByteArray() << "empty";
    QTest::newRow("not a zip") << QByteArray("These are notes, not a picture.\n")
                               << "not a zip archive";
    // A sound archive to cut from. The end record of a ZIP without an archive comment is 22 bytes
    // long, so cutting off 30 removes it whole together with the tail of the directory.
    const QByteArray good = oraFile(oneLayer, whiteEntry);
    QTest::newRow("truncated") << good.left(good.size() - 30) << "damaged or truncated";
    // The null array makes oraFile leave the entry out.
    QTest::newRow("no stack.xml") << oraFile(QByteArray(), whiteEntry) << "stack.xml is missing";
    // Two entries of one name (made by renaming a second copy of the layer
    // in every header): libzip calls that "File already exists".
    QByteArray twice = oraFile(oneLayer, {{"data/w.png", white}, {"data/v.png", white}});
    // The new name is as long as the old one, so the offsets and lengths in the headers stay
    // right, and the checksums cover the content, not the names. The duplicate is thus the one
    // thing wrong with the file.
    QTest::newRow("duplicate entries reported as File already exists")
            << twice.replace("data/v.png", "data/w.png") << "two entries of the same name";
    // Built by hand because oraFile writes the right mimetype or none. The lambda is called on the
    // spot and its result becomes the cell.
    QTest::newRow("other mimetype") << [&] {
        ZipArchiveWriter zip;
        zip.add("mimetype", "application/vnd.oasis.opendocument.text", ZipArchiveWriter::Stored);
        zip.add("stack.xml", oneLayer, ZipArchiveWriter::Deflated);
        QByteArray bytes;
        zip.finish(&bytes);
        return bytes;
    }() << "mimetype";
    // The layer tag lacks its closing slash, so the end tag of the stack meets an element that is
    // still open.
    QTest::newRow("malformed XML")
            << oraFile("<image w='8' h='6'><stack><layer src='data/w.png'></stack>", whiteEntry)
            << "malformed";
    // Each level repeats the one below ten times: a is 10 characters, b 100 and c 1000. The reason
    // expected is the document type itself, so the refusal does not depend on how far the entities
    // would grow.
    QTest::newRow("entity expansion")
            << oraFile("<?xml version='1.0'?><!DOCTYPE image [<!ENTITY a 'aaaaaaaaaa'>"
                       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                       "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
                       "<image w='8' h='6'><stack><layer name='&c;' src='data/w.png'/></stack>"
                       "</image>",
                       whiteEntry)
            << "document type";
    // Here is no document type to object to, so the undefined entity has to be caught as an error
    // of the XML.
    QTest::newRow("entity without a declaration")
            << oraFile(stack(8, 6, "<layer name='&secret;' src='data/w.png'/>"), whiteEntry)
            << "malformed";
    // One step up leaves data, the second leaves the archive's root.
    QTest::newRow("src climbing out")
            << oraFile(stack(8, 6, "<layer src='data/../../etc/passwd'/>"), whiteEntry)
            << "outside the file";
    QTest::newRow("absolute src") << oraFile(stack(8, 6, "<layer src='/etc/passwd'/>"), whiteEntry)
                                  << "outside the file";
    // The archive holds data/w.png only. The message has to name the layer as the user knows it,
    // not just the path.
    QTest::newRow("missing layer file")
            << oraFile(stack(8, 6, "<layer name='ink' src='data/ink.png'/>"), whiteEntry)
            << "Layer \u201cink\u201d is missing";
    QTest::newRow("layer that is no PNG")
            << oraFile(stack(8, 6, "<layer src='data/w.png'/>"), {{"data/w.png", "GIF89a"}})
            << "not a PNG";
    // 20000 x 20000 one-bit pixels: a PNG of some 60 KiB, 1.6 GB as a layer.
    QImage mono(20000, 20000, QImage::Format_Mono);
    // A new QImage holds undefined pixels. A uniform fill makes the content definite and lets the
    // PNG shrink to the small size the row relies on.
    mono.fill(0);
    QTest::newRow("layer PNG beyond the reader's limit") << oraFile(
            stack(8, 6, "<layer src='data/w.png'/>"), {{"data/w.png", encodeImage(mono, "png")}})
                                                         << "too large: 20000 x 20000";
    // 300 MiB of zeros deflate to some 300 KiB.
    QTest::newRow("zip bomb") << oraFile(oneLayer, {{"data/w.png", QByteArray(300 << 20, '\0')}})
                              << "too large: 314572800 bytes";
    // 300 small files of 2048 x 2048 pixels each: more decoding than the
    // bound, refused before any of it.
    QImage square(2048, 2048, QImage::Format_Mono);
    // One flat image, encoded once below and stored under 300 names, keeps the archive small and
    // quick to build.
    square.fill(0);
    const QByteArray squarePng = encodeImage(square, "png");
    QByteArray squareLayers;
    Entries squareFiles;
    // Every file is 2048 * 2048 = 4,194,304 pixels, a size the reader takes on its own; 300 of
    // them make about 1.26 thousand million pixels, so only the sum can be the reason.
    for (int i = 0; i < 300; ++i) {
        squareLayers += "<layer src='data/" + QByteArray::number(i) + ".png'/>";
        squareFiles.append({"data/" + QString::number(i) + ".png", squarePng});
    }
    QTest::newRow("layer files too large together")
            << oraFile(stack(8, 6, squareLayers), squareFiles) << "too large together";
    QTest::newRow("picture of 200000 x 200000")
            << oraFile(stack(200000, 200000, "<layer src='data/w.png'/>"), whiteEntry)
            << "too large: 200000 x 200000";
    // At 4 bytes a pixel one layer of this size is 3.6 GB. The layer file is tiny, so it is the
    // size stated in the XML that has to be checked. The message also tells the limit.
    QTest::newRow("picture beyond the memory bound")
            << oraFile(stack(30000, 30000, "<layer src='data/w.png'/>"), whiteEntry)
            << "too large: 30000 x 30000 pixels, Nibora reads at most";
    // A width of 0 with a valid height: both sides have to be positive.
    QTest::newRow("no picture size") << oraFile(stack(0, 6, ""), whiteEntry) << "no valid";
    QByteArray manyLayers;
    // The layers share one small file, so neither the archive's size nor the decoding is large;
    // the count alone has to trigger the refusal.
    for (int i = 0; i < 10000; ++i)
        manyLayers += "<layer src='data/w.png'/>";
    QTest::newRow("ten thousand layers")
            << oraFile(stack(8, 6, manyLayers), whiteEntry) << "more than 1000 layers";
    // With the stack that the helper adds around them this is 41 levels.
    QTest::newRow("stacks nested too deep") << oraFile(
            stack(8, 6, QByteArray("<stack>").repeated(40) + QByteArray("</stack>").repeated(40)),
            whiteEntry) << "nested more than";
    // The largest 32-bit integer. Adding the layer's width of 8 to it would overflow, so the
    // offset has to be bounded before anything is computed from it.
    QTest::newRow("layer at a huge offset")
            << oraFile(stack(8, 6, "<layer src='data/w.png' x='2147483647' y='0'/>"), whiteEntry)
            << "beyond the limit";
    // The group's offset and the layer's add up to 2,000,000, so the position that matters is the
    // sum along the nesting.
    QTest::newRow("offsets adding up to a huge one") << oraFile(
            stack(8, 6, "<stack x='1000000'><layer src='data/w.png' x='1000000'/></stack>"),
            whiteEntry) << "beyond the limit";
    // Qt's conversion to double accepts "nan" as a number, and comparisons with NaN are false, so
    // a range check must ask whether the value is inside the limits, not whether it is outside.
    QTest::newRow("offset not a number")
            << oraFile(stack(8, 6, "<layer src='data/w.png' x='nan'/>"), whiteEntry)
            << "beyond the limit";

    // An entry whose directory understates its size: the data goes on past it.
    QByteArray lying = oraFile(oneLayer, whiteEntry, false);
    // Counts the headers changed, so that the row can't turn into a test of an undamaged file if
    // the archive is laid out differently.
    int lied = 0;
    // The size of an entry stands twice in a ZIP, in the local header before its data and in the
    // central directory at the end. Both are changed so that they agree with each other and only
    // the data contradicts them.
    for (const QByteArray &signature : {QByteArray("PK\x03\x04"), QByteArray("PK\x01\x02")}) {
        // Offsets from the signature: the uncompressed size is at 22 in a local header and at 24
        // in a directory entry, the name at 30 and 46.
        const int sizeAt = signature == "PK\x03\x04" ? 22 : 24;
        const int nameAt = signature == "PK\x03\x04" ? 30 : 46;
        for (int at = lying.indexOf(signature); at >= 0; at = lying.indexOf(signature, at + 4)) {
            // The name picks out the one entry to change, and also rules out signature bytes that
            // merely happen to occur in compressed data.
            if (lying.mid(at + nameAt, 9) == "stack.xml") {
                // ZIP numbers are little-endian whatever the machine. The size now claims 10
                // bytes, far fewer than the XML has.
                qToLittleEndian<quint32>(10, lying.data() + at + sizeAt);
                ++lied;
            }
        }
    }
    QVERIFY(lied == 2);
    QTest::newRow("entry longer than its directory says") << lying << "damaged";
}

void TestOpenRaster::refusesBadFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    OpenRasterReader reader;
    QVERIFY(!reader.read(bytes));
    QVERIFY2(reader.errorString().contains(reason, Qt::CaseInsensitive),
             qPrintable(reader.errorString()));
    // After a refusal no part of a picture may be left for a caller to take for the result.
    QVERIFY(reader.picture().layers.isEmpty());

    // From a file, the same.
    const QString file = dir.filePath("bad.ora");
    QFile out(file);
    // The rows share one file name, so the content of the row before has to be cut off, or a
    // shorter file would keep its tail.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    // The same reader is used again after a failure, so this also checks that a refused read
    // leaves it usable.
    QVERIFY(!reader.read(file));
    QVERIFY2(reader.errorString().contains(reason, Qt::CaseInsensitive),
             qPrintable(reader.errorString()));
}

void TestOpenRaster::refusesWhatIsNoRegularFile()
{
    // A named pipe would block a plain open until something writes into it.
    const QString pipe = dir.filePath("pipe.ora");
    // encodeName gives the file name in the 8-bit form that the system call expects. Nothing ever
    // opens the pipe for writing, so a reader that opened it plainly would hang here instead of
    // failing.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir(dir.path()).mkdir("folder.ora"));
    OpenRasterReader reader;
    QVERIFY(!reader.read(pipe));
    QVERIFY2(reader.errorString().contains("not a regular file"), qPrintable(reader.errorString()));
    QVERIFY(!reader.read(dir.filePath("folder.ora")));
    QVERIFY2(reader.errorString().contains("folder"), qPrintable(reader.errorString()));
    QVERIFY(!reader.read(dir.filePath("missing.ora")));
    QVERIFY2(reader.errorString().contains("does not exist"), qPrintable(reader.errorString()));
}

void TestOpenRaster::readingWasQuadraticInAttributes()
{
    // The XML parser compares each attribute of an element with those before
    // it: 200,000 on one layer took it 33 s. They are counted in one pass,
    // quotes, comments, processing instructions and character data aside,
    // and refused before the parser sees them.
    QCOMPARE(OpenRasterReader::mostAttributes("<?xml version='1.0'?><!-- a=1 b=2 c=3 -->"
                                              "<image w='1' h=\"2\"><stack>"
                                              "<layer name='x=y>z' src=\"a\" t='\"=\"'/>"
                                              "<![CDATA[ <p a=1 b=2 c=3 d=4> ]]></stack></image>"),
             3);
    // The result is the largest number on a single element, not the sum, and end tags or elements
    // without attributes add nothing.
    QCOMPARE(OpenRasterReader::mostAttributes("<a/><b c='1'/></b></a>"), 1);
    const QByteArray white = encodeImage(solid({8, 6}, Qt::white), "png");
    // Builds a layer with exactly the given number of attributes: src is the first, so the loop
    // adds one fewer, a1 up to a(n - 1).
    const auto layerWith = [](int attributes) {
        QByteArray layer = "<layer src='data/w.png'";
        for (int i = 1; i < attributes; ++i)
            layer += " a" + QByteArray::number(i) + "='v'";
        return layer + "/>";
    };
    OpenRasterReader reader;
    QVERIFY(!reader.read(oraFile(stack(8, 6, layerWith(200000)), {{"data/w.png", white}})));
    QVERIFY2(reader.errorString().contains("more than 256 attributes"),
             qPrintable(reader.errorString()));
    // Up to the bound, every one is kept, in its order.
    QVERIFY2(reader.read(oraFile(stack(8, 6, layerWith(OpenRasterReader::MaxAttributes)),
                                 {{"data/w.png", white}})),
             qPrintable(reader.errorString()));
    // The attributes the reader has no use for itself are kept on the layer's node. src is not
    // among them, so of 256 there remain 255, a1 to a255.
    const QList<LayerNode::Attribute> &kept = reader.tree().root.children.at(0).otherAttributes;
    QCOMPARE(kept.size(), OpenRasterReader::MaxAttributes - 1);
    QCOMPARE(kept.first().name, QStringLiteral("a1"));
    QCOMPARE(kept.last().name, QStringLiteral("a255"));
}

void TestOpenRaster::sharedLayerFileWasDecodedForEveryLayer()
{
    // A 940-byte file whose 32 layers share one large PNG took seconds, one
    // decoding per layer; the file is decoded once and its pixels shared.
    QImage large(2048, 2048, QImage::Format_Mono);
    large.fill(1);
    QByteArray layers;
    // The offsets differ, so these are 32 distinct layers that have just their file in common.
    for (int i = 0; i < 32; ++i)
        layers += "<layer src='data/big.png' x='" + QByteArray::number(i) + "'/>";
    OpenRasterReader reader;
    // Without the reduction to five, the 32 layers stay separate nodes of the tree, and their
    // images keep the full 2048 x 2048 although the picture is 64 x 64.
    reader.setFiveLayers(false);
    QVERIFY2(reader.read(
                     oraFile(stack(64, 64, layers), {{"data/big.png", encodeImage(large, "png")}})),
             qPrintable(reader.errorString()));
    const std::vector<LayerNode> &read = reader.tree().root.children;
    QCOMPARE(read.size(), size_t(32));
    for (const LayerNode &layer : read) {
        QCOMPARE(layer.image.size(), QSize(2048, 2048));
        // Equal addresses prove that the layers share one buffer; comparing pixels could not tell
        // a copy from it. constBits matters, as bits would detach a copy of the shared image.
        QCOMPARE(layer.image.constBits(), read.front().image.constBits());
    }
    // What the memory check counts is that one image, not 32.
    reader.setMemoryAllowance(qint64(2048) * 2048 * 4 + qint64(64) * 64 * 4 * 16);
    QVERIFY2(reader.read(
                     oraFile(stack(64, 64, layers), {{"data/big.png", encodeImage(large, "png")}})),
             qPrintable(reader.errorString()));
}

void TestOpenRaster::readStopsWhenAskedAndTellsItsProgress()
{
    QByteArray bytes;
    OpenRasterWriter writer;
    QVERIFY(writer.encode(sample, &bytes));
    // The reader is given their addresses, so they are declared before it and outlive it. They are
    // atomic so that another thread can set the one and watch the other during a read.
    QAtomicInt stop, progress;
    OpenRasterReader reader;
    reader.shareProgress(&stop, &progress);
    QVERIFY(reader.read(bytes));
    // Progress is told in thousandths, so a finished read stands at 1000.
    QCOMPARE(progress.loadRelaxed(), 1000);
    // Set before the read starts, so the outcome does not depend on timing.
    stop.storeRelaxed(1);
    QVERIFY(!reader.read(bytes));
    QVERIFY2(reader.errorString().contains("cancelled"), qPrintable(reader.errorString()));
    // The same reader held the sample's layers from the read before; a cancelled one must not
    // leave them there as if they were its result.
    QVERIFY(reader.picture().layers.isEmpty());
}

void TestOpenRaster::memoryFailureWasReportedAsDamage()
{
    if (underAddressSanitizer())
        QSKIP("AddressSanitizer reserves more address space than any limit leaves");
    // 30 layers of 3000 x 3000 pixels (34 MiB each as layers) from small
    // files, read with no allowance of its own under an address-space limit
    // of 600 MiB more than the reader's process uses: the layers run out of
    // memory part of the way, which used to read "Layer b30 is damaged".
    QImage mono(3000, 3000, QImage::Format_Mono);
    Entries files;
    QByteArray layers;
    for (int i = 1; i <= 30; ++i) {
        // Neighbouring files get different pixels, so they are not copies of one image.
        mono.fill(i % 2);
        files.append({"data/b" + QString::number(i) + ".png", encodeImage(mono, "png")});
        layers += "<layer name='b" + QByteArray::number(i) + "' src='data/b" + QByteArray::number(i)
                + ".png'/>";
    }
    const QString file = dir.filePath("many.ora");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(oraFile(stack(3000, 3000, layers), files));
    out.close();

    QProcess child;
    // Runs this same program again in its other mode. An address-space limit holds for a whole
    // process, so setting it here would starve the tests that follow. The three arguments make
    // argc 4, which main checks for.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--read-under-limit"), file, QStringLiteral("600")});
    QVERIFY(child.waitForFinished(60000));
    // A crash for want of memory would show here; running out has to end in an ordinary refusal.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // 3 would mean that the limit could not be set. A read that succeeds exits with 0 as well, so
    // the verdict comes from the output below.
    QCOMPARE(child.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    QVERIFY2(output.startsWith("refused: ") && output.contains("not enough memory")
                     && !output.contains("damaged"),
             qPrintable(output));
}

// "--read-under-limit FILE MB": reads FILE with no memory allowance of the
// reader's own, under an address-space limit of MB more than is in use now;
// prints what came of it.
static int readUnderLimit(char **argv)
{
    // Set before the reader exists but after main has created the application, so what Qt itself
    // occupies counts as already in use and the reader gets the full margin.
    if (!limitAddressSpace(atoll(argv[3])))
        return 3;
    OpenRasterReader reader;
    // Turns off the reader's own estimate in effect. Otherwise it could refuse the file
    // beforehand, and the failing allocation that the test is about would not be reached.
    reader.setMemoryAllowance(std::numeric_limits<qint64>::max());
    // The QString picks the overload that opens a file; a byte array would be read as the archive
    // itself.
    if (reader.read(QString::fromLocal8Bit(argv[2])))
        std::cout << "read" << std::endl;
    else
        std::cout << "refused: " << qPrintable(reader.errorString()) << std::endl;
    return 0;
}

int main(int argc, char **argv)
{
    // Checked before Qt Test gets the arguments, as it would reject an option it does not know.
    // This second mode is why the program has a main of its own instead of one of Qt Test's
    // macros.
    if (argc == 4 && qstrcmp(argv[1], "--read-under-limit") == 0) {
        // Images need no widgets, so the lighter application object is enough for the child.
        QGuiApplication app(argc, argv);
        return readUnderLimit(argv);
    }
    QApplication app(argc, argv);
    TestOpenRaster test;
    // The result is the number of failed tests, so the program exits with 0 when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openraster.moc"
