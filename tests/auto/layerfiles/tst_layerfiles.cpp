// Loading a file into the current layer and saving the current layer: bad
// input of every kind leaves the layers exactly as they were, good files of
// every format load converted to the layer format, and a failed save never
// harms a file that was already there.

#include "canvas/tabletcanvas.h"
#include "filebytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QList<QByteArray> allLayerBytes(const TabletCanvas &canvas)
{
    QList<QByteArray> all;
    for (const QImage &layer : canvas.layers)
        all.append(layerBytes(layer));
    return all;
}

quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG built by hand, so that its header may claim any size.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(body), crc.data());
    return chunk + body + crc;
}

QByteArray handMadePng(quint32 width, quint32 height, int bitDepth, int colourType,
                       const QByteArray &rows, const QByteArray &transparency = QByteArray())
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    const QByteArray packed = qCompress(rows).mid(4); // a zlib stream after Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + (transparency.isEmpty() ? QByteArray() : pngChunk("tRNS", transparency))
            + pngChunk("IDAT", packed) + pngChunk("IEND", QByteArray());
}

// A picture with a gradient, translucent pixels and fully transparent ones.
QImage samplePicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgba((x * 7) & 255, (y * 11) & 255, (x * y) & 255,
                                   x < width / 4 ? 0 : (40 + x * 3) & 255));
    return picture;
}

// PngSuite's files, kept with the tests in tests/data/pngsuite.
QString pngSuiteDir()
{
    return QFINDTESTDATA("../../data/pngsuite");
}

} // namespace

class TestLayerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadRejectsBadInput_data();
    void loadRejectsBadInput();
    void loadConvertsPicture_data();
    void loadConvertsPicture();
    void loadLeavesNoPixelUnwritten();
    void loadKeepsSizeOfLargePicture();
    void saveWritesCurrentLayerAlone_data();
    void saveWritesCurrentLayerAlone();
    void saveFailureKeepsExistingFile_data();
    void saveFailureKeepsExistingFile();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<TabletCanvas> canvas;
};

void TestLayerFiles::initTestCase()
{
    QVERIFY(dir.isValid());
    // Without it the PngSuite rows below would silently not exist.
    QVERIFY2(QDir(pngSuiteDir()).entryList({"*.png"}, QDir::Files).size() > 100,
             "PngSuite missing from tests/data/pngsuite");
    const QImage picture = samplePicture(97, 61);

    const QByteArray png = encodeImage(picture, "png");
    const QByteArray jpeg = encodeImage(picture, "jpg");
    const QByteArray progressive = encodeImage(picture, "jpg", true);
    const QByteArray bmp = encodeImage(picture, "bmp");
    QVERIFY(!png.isEmpty() && !jpeg.isEmpty() && !progressive.isEmpty() && !bmp.isEmpty());
    QVERIFY(jpeg != progressive);
    QVERIFY(jpeg.endsWith("\xff\xd9"));

    QVERIFY(writeFile(path("picture.png"), png));
    QVERIFY(writeFile(path("picture.jpg"), jpeg));
    QVERIFY(writeFile(path("progressive.jpg"), progressive));
    QVERIFY(writeFile(path("picture.bmp"), bmp));
    QVERIFY(writeFile(path("picture.ppm"), encodeImage(picture, "ppm")));
    QVERIFY(writeFile(path("picture.xpm"), encodeImage(picture, "xpm")));
    QVERIFY(writeFile(path("picture.ico"), encodeImage(picture, "ico")));
    QVERIFY(writeFile(path("Ölbild 日本.png"), png));
    // A path of about 1000 characters, well within the system's limits.
    QString deep = path(QString(200, QLatin1Char('d')));
    for (int i = 0; i < 4; ++i)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(writeFile(deep + QStringLiteral("/picture.png"), png));

    QVERIFY(writeFile(path("empty.png"), QByteArray()));
    QVERIFY(writeFile(path("notes.png"), "These are notes, not a picture.\n"));
    QVERIFY(writeFile(path("half.png"), png.left(png.size() / 2)));
    QVERIFY(writeFile(path("noend.png"), png.left(png.size() - 12))); // the IEND chunk cut off
    QVERIFY(writeFile(path("half.jpg"), jpeg.left(jpeg.size() / 2)));
    QVERIFY(writeFile(path("noend.jpg"),
                      jpeg.left(jpeg.size() - 2))); // the end-of-image marker cut off
    QVERIFY(writeFile(path("halfprogressive.jpg"), progressive.left(progressive.size() / 2)));
    QVERIFY(writeFile(path("half.bmp"), bmp.left(bmp.size() / 2)));
    QVERIFY(writeFile(path("lastrow.bmp"), bmp.left(bmp.size() - 1)));
    QVERIFY(writeFile(path("half.xpm"), readFile(path("picture.xpm")).left(40000)));

    // 100000 x 100000 gray pixels claimed, one row of data present.
    QVERIFY(writeFile(path("huge.png"),
                      handMadePng(100000, 100000, 8, 0, QByteArray(100001, '\0'))));
    // 16000 x 16000 one-bit pixels: 32 MB as decoded, but a gigabyte in the
    // layer format.
    const int bitRow = 1 + 16000 / 8;
    QVERIFY(writeFile(path("onebit.png"),
                      handMadePng(16000, 16000, 1, 0, QByteArray(bitRow * 16000, '\0'))));

    QVERIFY(QDir().mkpath(path("folder.png")));
    QCOMPARE(mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
}

void TestLayerFiles::init()
{
    // A canvas with drawing in the current layer, which is not the bottom one.
    canvas = std::make_unique<TabletCanvas>();
    canvas->currentLayerIndex = 2;
    canvas->currentLayer = &canvas->layers[2];
    QPainter painter(canvas->currentLayer);
    painter.fillRect(10, 10, 50, 30, QColor(0, 128, 255, 160));
    painter.end();
    QPainter bottom(&canvas->layers[0]);
    bottom.fillRect(0, 0, 20, 20, Qt::darkGreen);
}

void TestLayerFiles::loadRejectsBadInput_data()
{
    QTest::addColumn<QString>("fileName");

    const auto row
            = [this](const char *tag, const QString &name) { QTest::newRow(tag) << path(name); };
    row("missing file", "missing.png");
    row("empty file", "empty.png");
    row("directory", "folder.png");
    row("named pipe", "pipe.png");
    row("text with a .png suffix", "notes.png");
    row("PNG cut in half", "half.png");
    row("PNG without its IEND chunk", "noend.png");
    row("JPEG cut in half", "half.jpg");
    row("JPEG without its end marker", "noend.jpg");
    row("progressive JPEG cut in half", "halfprogressive.jpg");
    row("BMP cut in half", "half.bmp");
    row("BMP short of one byte", "lastrow.bmp");
    row("XPM cut short", "half.xpm");
    row("PNG claiming 100000x100000", "huge.png");
    row("one-bit PNG of 16000x16000", "onebit.png");
    row("name longer than the system allows", QString(300, QLatin1Char('n')) + ".png");

    // PngSuite's deliberately corrupt files.
    const QStringList corrupt = QDir(pngSuiteDir()).entryList({"x*.png"}, QDir::Files);
    for (const QString &name : corrupt)
        QTest::newRow(qPrintable("PngSuite " + name)) << pngSuiteDir() + '/' + name;
}

void TestLayerFiles::loadRejectsBadInput()
{
    QFETCH(QString, fileName);

    const QList<QByteArray> before = allLayerBytes(*canvas);
    QImage *const current = canvas->currentLayer;

    QVERIFY(!canvas->loadImage(fileName));

    QCOMPARE(canvas->layers.size(), TabletCanvas::LayerCount);
    QCOMPARE(canvas->currentLayerIndex, 2);
    QCOMPARE(canvas->currentLayer, current);
    QVERIFY(allLayerBytes(*canvas) == before);
}

void TestLayerFiles::loadConvertsPicture_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("lossless");

    QTest::newRow("PNG") << path("picture.png") << true;
    QTest::newRow("JPEG") << path("picture.jpg") << false;
    QTest::newRow("progressive JPEG") << path("progressive.jpg") << false;
    QTest::newRow("BMP, no alpha") << path("picture.bmp") << false;
    QTest::newRow("PPM, no alpha") << path("picture.ppm") << false;
    QTest::newRow("XPM, no partial alpha") << path("picture.xpm") << false;
    QTest::newRow("ICO, premultiplied") << path("picture.ico") << false;
    QTest::newRow("non-ASCII name") << path("Ölbild 日本.png") << true;
    QString deep = path(QString(200, QLatin1Char('d')));
    for (int i = 0; i < 4; ++i)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    QTest::newRow("path of 1000 characters") << deep + "/picture.png" << true;

    const QStringList valid = QDir(pngSuiteDir()).entryList({"*.png"}, QDir::Files);
    for (const QString &name : valid) {
        if (!name.startsWith('x'))
            QTest::newRow(qPrintable("PngSuite " + name)) << pngSuiteDir() + '/' + name << true;
    }
}

void TestLayerFiles::loadConvertsPicture()
{
    QFETCH(QString, fileName);
    QFETCH(bool, lossless);

    // What the toolkit decodes from the file, as the layer should hold it
    // (decoded into a cleared image: see loadLeavesNoPixelUnwritten).
    QImageReader reader(fileName);
    QImage decoded(reader.size(), reader.imageFormat());
    decoded.fill(0);
    QVERIFY2(reader.read(&decoded), qPrintable(reader.errorString()));
    const QImage expected = decoded.convertToFormat(TabletCanvas::LayerFormat);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    QVERIFY(canvas->loadImage(fileName));

    QCOMPARE(canvas->currentLayer, &canvas->layers[2]);
    QCOMPARE(canvas->currentLayer->format(), TabletCanvas::LayerFormat);
    QCOMPARE(canvas->currentLayer->size(), expected.size());
    const QPoint middle(expected.width() / 2, expected.height() / 2);
    QCOMPARE(canvas->currentLayer->pixel(middle), expected.pixel(middle));
    QCOMPARE(*canvas->currentLayer, expected);
    for (int i : {0, 1, 3, 4})
        QVERIFY2(layerBytes(canvas->layers[i]) == before[i], "another layer changed");

    // The pictures written here: the layer holds the very pixels drawn.
    if (lossless && !fileName.startsWith(pngSuiteDir())) {
        const QImage drawn = samplePicture(97, 61).convertToFormat(TabletCanvas::LayerFormat);
        QCOMPARE(*canvas->currentLayer, drawn);
    }

    // The loaded layer takes strokes and saves like any other.
    QPainter painter(canvas->currentLayer);
    painter.fillRect(0, 0, 2, 2, Qt::red);
    painter.end();
    QCOMPARE(canvas->currentLayer->pixel(0, 0), qRgb(255, 0, 0));
    QVERIFY(canvas->saveImage(path("resaved.png")));
    QCOMPARE(QImage(path("resaved.png")).size(), expected.size());
}

void TestLayerFiles::loadLeavesNoPixelUnwritten()
{
    // 16 x 16 pixels of 16-bit colour, every other one the transparent key
    // colour of the tRNS chunk. Qt 6.4's PNG decoder garbles such pictures
    // and leaves part of each row unwritten; the layer must not show what the
    // memory held before. glibc fills fresh allocations with a different
    // byte for each load, so an unwritten pixel makes the two loads differ.
    const QByteArray key = QByteArray::fromHex("123456789abc");
    const QByteArray other = QByteArray::fromHex("ffff80000000");
    QByteArray rows;
    for (int y = 0; y < 16; ++y) {
        rows += '\0';
        for (int x = 0; x < 16; ++x)
            rows += (x + y) % 2 ? other : key;
    }
    QVERIFY(writeFile(path("keyed16.png"), handMadePng(16, 16, 16, 2, rows, key)));

    QList<QByteArray> loads;
    for (const int fill : {0x5a, 0xa5}) {
        mallopt(M_PERTURB, fill);
        const bool loaded = canvas->loadImage(path("keyed16.png"));
        mallopt(M_PERTURB, 0);
        QVERIFY(loaded);
        QCOMPARE(canvas->currentLayer->size(), QSize(16, 16));
        loads.append(layerBytes(*canvas->currentLayer));
    }
    QVERIFY(loads[0] == loads[1]);
}

void TestLayerFiles::loadKeepsSizeOfLargePicture()
{
    const QSize canvasSize = canvas->layers[0].size();
    const QSize larger = canvasSize + QSize(300, 200);
    QImage picture(larger, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(path("large.png")));

    QVERIFY(canvas->loadImage(path("large.png")));
    QCOMPARE(canvas->currentLayer->size(), larger);
    QCOMPARE(canvas->currentLayer->pixel(larger.width() - 1, larger.height() - 1),
             qRgb(255, 255, 0));
    QCOMPARE(canvas->layers[0].size(), canvasSize);
}

void TestLayerFiles::saveWritesCurrentLayerAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<bool>("lossless");

    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QTest::newRow("png suffix") << "layer.png" << png << true;
    QTest::newRow("upper-case suffix") << "LAYER.PNG" << png << true;
    QTest::newRow("no suffix, written as PNG") << "layer" << png << true;
    QTest::newRow("trailing dot, written as PNG") << "layer." << png << true;
    QTest::newRow("non-ASCII name") << "Ölbild 日本.png" << png << true;
    QTest::newRow("bmp suffix, no alpha") << "layer.bmp" << QByteArray("BM") << false;
    QTest::newRow("jpg suffix") << "layer.jpg" << QByteArray("\xff\xd8\xff") << false;
}

void TestLayerFiles::saveWritesCurrentLayerAlone()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QFETCH(bool, lossless);

    // The current layer holds translucent, opaque and fully transparent
    // pixels over an opaque bottom layer that must not show in the file.
    canvas->layers[0].fill(Qt::darkGreen);
    QPainter painter(canvas->currentLayer);
    painter.drawImage(100, 100, samplePicture(97, 61));
    painter.end();
    const QImage layer = *canvas->currentLayer;

    QVERIFY(canvas->saveImage(path(name)));

    QVERIFY(readFile(path(name)).startsWith(magic));
    const QImage saved(path(name));
    QCOMPARE(saved.size(), layer.size());
    if (!lossless)
        return;
    QCOMPARE(saved.pixel(0, 0), layer.pixel(0, 0));
    if (magic.startsWith("\x89PNG")) {
        QCOMPARE(qAlpha(saved.pixel(0, 0)), 0); // transparent, not the bottom layer's green
        QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32),
                 layer.convertToFormat(QImage::Format_ARGB32));

        // Loading the file into another layer gives back the very same layer.
        canvas->currentLayerIndex = 4;
        canvas->currentLayer = &canvas->layers[4];
        QVERIFY(canvas->loadImage(path(name)));
        QVERIFY(layerBytes(canvas->layers[4]) == layerBytes(layer));
    }
}

enum class SaveFailure { None, FileSizeLimit, TooWideForJpeg };
Q_DECLARE_METATYPE(SaveFailure)

void TestLayerFiles::saveFailureKeepsExistingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing"); // a file of that name is there before the save
    QTest::addColumn<SaveFailure>("failure");

    QTest::newRow("unknown suffix over an existing file") << "old.xyz" << true << SaveFailure::None;
    QTest::newRow("unknown suffix") << "new.nibora" << false << SaveFailure::None;
    QTest::newRow("missing directory") << "nowhere/deeper/new.png" << false << SaveFailure::None;
    QTest::newRow("directory given as the name") << "folder.png" << false << SaveFailure::None;
    QTest::newRow("a file where the directory should be")
            << "notes.png/new.png" << false << SaveFailure::None;
    QTest::newRow("name longer than the system allows")
            << QString(300, QLatin1Char('n')) + ".png" << false << SaveFailure::None;
    QTest::newRow("empty name") << QString() << false << SaveFailure::None;
    QTest::newRow("disk full part-way, over an existing file")
            << "old.png" << true << SaveFailure::FileSizeLimit;
    QTest::newRow("picture too wide for JPEG, over an existing file")
            << "old.jpg" << true << SaveFailure::TooWideForJpeg;
}

void TestLayerFiles::saveFailureKeepsExistingFile()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);
    QFETCH(SaveFailure, failure);

    QTemporaryDir target;
    QVERIFY(target.isValid());
    QVERIFY(QDir(target.path()).mkdir("folder.png"));
    QVERIFY(writeFile(target.filePath("notes.png"), "not a directory"));
    const QString fileName = name.isEmpty() ? QString() : target.filePath(name);
    const QByteArray oldContent = encodeImage(samplePicture(20, 20), "png") + "old file";
    if (existing)
        QVERIFY(writeFile(fileName, oldContent));
    const QStringList entriesBefore
            = QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    // Noise, so that the PNG of the layer is far larger than the size limit.
    QImage &layer = *canvas->currentLayer;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            layer.setPixel(x, y, qRgba(x * 31 ^ y * 17, x * y, y * 7 + x, 255));
    if (failure == SaveFailure::TooWideForJpeg)
        layer = QImage(70000, 2, TabletCanvas::LayerFormat); // JPEG stops at 65500

    bool saved = true;
    if (failure == SaveFailure::FileSizeLimit) {
        // Files may grow to 64 KiB only, as on a disk that fills up during
        // the save; this holds for root too. Writes beyond fail with EFBIG.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit limited = old;
        limited.rlim_cur = 64 * 1024;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        saved = canvas->saveImage(fileName);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        saved = canvas->saveImage(fileName);
    }

    QVERIFY(!saved);
    if (existing)
        QCOMPARE(readFile(fileName), oldContent);
    else if (!name.isEmpty() && name != "folder.png")
        QVERIFY(!QFileInfo::exists(fileName));
    QVERIFY(QFileInfo(target.filePath("folder.png")).isDir());
    QCOMPARE(readFile(target.filePath("notes.png")), QByteArray("not a directory"));
    QVERIFY(!QFileInfo::exists(target.filePath("nowhere")));
    // Nothing half-written is left behind.
    QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             entriesBefore);
}

QTEST_MAIN(TestLayerFiles)
#include "tst_layerfiles.moc"
