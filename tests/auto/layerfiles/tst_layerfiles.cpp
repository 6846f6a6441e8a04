// Loading a file into the current layer and saving the current layer: bad
// input of every kind leaves the layers exactly as they were, good files of
// every format load converted to the layer format, and a failed save never
// harms a file that was already there.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "expectedview.h"
#include "filebytes.h"
#include "history/canvashistory.h"
#include "imagediff.h"
#include "io/backgroundload.h"
#include "io/layerimagefile.h"
#include "io/staletemporaryfiles.h"
#include "pointerinput.h"
#include "raster/memorybudget.h"
#include "tabletdevice.h"
#include "ui/mainwindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define NIBORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIBORA_UNDER_ASAN 1
#endif
#endif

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

// A progressive JPEG with its first scan (and the tables after it) repeated
// extra times.
QByteArray jpegWithExtraScans(const QByteArray &progressive, int extra)
{
    const int first = progressive.indexOf("\xff\xda");
    const int second = progressive.indexOf("\xff\xda", first + 2);
    if (first < 0 || second < 0)
        return {};
    return progressive.left(second) + progressive.mid(first, second - first).repeated(extra)
            + progressive.mid(second);
}

void sendResize(TabletCanvas &canvas, const QSize &size)
{
    const QSize old = canvas.size();
    canvas.resize(size); // hidden, so the event is not sent by itself
    QResizeEvent event(size, old);
    QCoreApplication::sendEvent(&canvas, &event);
}

int paintedPixels(const QImage &layer, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(layer.pixel(x, y)) != 0;
    return count;
}

// PngSuite's files, kept with the tests in tests/data/pngsuite.
// Clicks the Cancel button of a progress dialog the moment it shows.
class ProgressCanceller : public QObject
{
public:
    int maximum = -1;
    QString clicked;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QProgressDialog *>(watched);
        if (dialog && event->type() == QEvent::Show && clicked.isEmpty()) {
            maximum = dialog->maximum();
            if (QPushButton *cancel = dialog->findChild<QPushButton *>()) {
                clicked = cancel->text();
                cancel->click();
            }
        }
        return false;
    }
};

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

    void loadRefusalGivesReason_data();
    void loadRefusalGivesReason();
    void load16BitPngBeyondReaderLimit();
    void loadNeverBlocksOnFileSwappedForPipe();
    void loadCancelledFromProgressDialog();
    void resizeBeyondBudgetKeepsLayers();
    void growthOutOfMemoryKeepsLayers();
    void growthLeftNoRoomForComposite();
    void strokesBeyondSmallerPictureLand();
    void strokeGrowthBeyondBudgetKeepsLayers();
    void unpaintedLoadedPictureKeepsItsSize();
    void tallPictureGrowsOnlyWithinBudget();
    void historyKeepsWithinBudget();
    void refusalShownInWindow();
    void extremePositionsStayDefined_data();
    void extremePositionsStayDefined();
    void saveRefusesAllButRegularFiles_data();
    void saveRefusesAllButRegularFiles();
    void saveThroughLinkWritesTarget();
    void saveKeepsPermissions_data();
    void saveKeepsPermissions();
    void saveRemovesStaleTemporaryFiles();
    void saveLeavesOnlyTheTarget();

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

    // A progressive JPEG's first scan followed by 20000 more: minutes of
    // decoding in a file of a few hundred KB.
    const QByteArray manyScans = jpegWithExtraScans(progressive, 20000);
    QVERIFY(manyScans.size() > 20000 * 10);
    QVERIFY(writeFile(path("scans.jpg"), manyScans));
    QVERIFY(writeFile(path("fewscans.jpg"), jpegWithExtraScans(progressive, 400)));
    // A GIF whose only frame lacks its last data block and the trailer.
    const QByteArray gif = readFile(QFINDTESTDATA("../../data/gif/single.gif"));
    QVERIFY(gif.endsWith(QByteArray("\0;", 2)));
    QVERIFY(writeFile(path("half.gif"), gif.left(gif.size() / 2)));
    QVERIFY(writeFile(path("noterminator.gif"), gif.left(gif.size() - 2)));
    // 3000 x 3000 gray pixels: 34 MiB as a layer, beyond the budget below.
    QVERIFY(writeFile(path("budget.png"),
                      handMadePng(3000, 3000, 8, 0, QByteArray(3001 * 3000, '\0'))));
}

void TestLayerFiles::init()
{
    // A canvas with drawing in the current layer, which is not the bottom one,
    // whose picture may take 32 MiB.
    canvas = std::make_unique<TabletCanvas>();
    canvas->memoryBudget().setLimit(32 * 1024 * 1024);
    canvas->document()->setCurrentLayer(2);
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
    QTest::newRow("GIF") << QFINDTESTDATA("../../data/gif/single.gif") << false;
    QTest::newRow("animated GIF, its first frame")
            << QFINDTESTDATA("../../data/gif/animated.gif") << false;
    QTest::newRow("progressive JPEG of 500 scans") << path("fewscans.jpg") << false;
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
        canvas->document()->setCurrentLayer(4);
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

void TestLayerFiles::loadRefusalGivesReason_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason"); // a part of the sentence the user sees

    QTest::newRow("missing file") << path("missing.png") << "does not exist";
    QTest::newRow("named pipe") << path("pipe.png") << "not a regular file";
    QTest::newRow("device") << "/dev/zero"
                            << "not a regular file";
    QTest::newRow("directory") << path("folder.png") << "not a regular file";
    QTest::newRow("PNG beyond the memory budget") << path("budget.png") << "limit of 32 MiB";
    QTest::newRow("one-bit PNG of 16000x16000") << path("onebit.png") << "limit of 32 MiB";
    QTest::newRow("PNG claiming 100000x100000") << path("huge.png") << "limit of 32 MiB";
    QTest::newRow("progressive JPEG of 20000 scans") << path("scans.jpg") << "500 scans";
    QTest::newRow("GIF cut in half") << path("half.gif") << "cut short";
    QTest::newRow("GIF without its last block") << path("noterminator.gif") << "cut short";
    QTest::newRow("PNG cut in half") << path("half.png") << "damaged";
    QTest::newRow("JPEG without its end marker") << path("noend.jpg") << "cut short";
}

void TestLayerFiles::loadRefusalGivesReason()
{
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    QVERIFY(!canvas->loadImage(fileName));

    QVERIFY2(canvas->fileErrorString().contains(reason), qPrintable(canvas->fileErrorString()));
    QVERIFY(allLayerBytes(*canvas) == before);
    QCOMPARE(canvas->currentLayer, &canvas->layers[2]);
}

// Qt's reader counts 16-bit pictures at 8 bytes a pixel against its own
// limit of 128 MiB; the layer, at 4, is what the budget judges.
void TestLayerFiles::load16BitPngBeyondReaderLimit()
{
    const int side = 4100;
    QByteArray rows;
    rows.reserve(qsizetype(side) * (1 + side * 6));
    QByteArray row(1 + side * 6, '\0');
    for (int x = 0; x < side; ++x) // 16-bit red, full strength
        row[1 + x * 6] = row[2 + x * 6] = '\xff';
    for (int y = 0; y < side; ++y)
        rows += row;
    QVERIFY(writeFile(path("deep.png"), handMadePng(side, side, 16, 2, rows)));
    rows.clear();
    canvas->memoryBudget().setLimit(qint64(512) * 1024 * 1024);

    QVERIFY2(canvas->loadImage(path("deep.png")), qPrintable(canvas->fileErrorString()));
    QCOMPARE(canvas->currentLayer->size(), QSize(side, side));
    QCOMPARE(canvas->currentLayer->pixel(side - 1, side - 1), qRgb(255, 0, 0));
}

// The file is swapped for a named pipe and back all the while: whatever the
// load finds, it never waits for a writer.
void TestLayerFiles::loadNeverBlocksOnFileSwappedForPipe()
{
    const QByteArray target = QFile::encodeName(path("swapped.png"));
    const QByteArray file = QFile::encodeName(path("swapfile.png"));
    const QByteArray pipe = QFile::encodeName(path("swappipe.png"));
    QVERIFY(QFile::copy(path("picture.png"), path("swapfile.png")));
    QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
    QCOMPARE(link(file.constData(), target.constData()), 0);

    std::atomic<bool> done(false);
    std::thread swapper([&] {
        for (bool toPipe = true; !done; toPipe = !toPipe) {
            const QByteArray &source = toPipe ? pipe : file;
            const QByteArray spare = source + ".link";
            if (link(source.constData(), spare.constData()) == 0)
                rename(spare.constData(), target.constData());
        }
    });
    int loaded = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        if (canvas->loadImage(path("swapped.png")))
            ++loaded;
        else if (canvas->fileErrorString().contains("not a regular file"))
            ++refused;
    }
    done = true;
    swapper.join();
    qInfo("%d loads of the file, %d refusals of the pipe", loaded, refused);
    QCOMPARE(loaded + refused, 300);
}

void TestLayerFiles::loadCancelledFromProgressDialog()
{
    // A picture that takes a while to decode; the dialog shows at once and
    // is cancelled as it shows.
    QImage noise(2400, 2400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = quint32(x * 2654435761u ^ y * 40503u);
    }
    QVERIFY(noise.save(path("slow.png")));
    canvas->memoryBudget().setLimit(qint64(256) * 1024 * 1024);
    canvas->findChild<BackgroundLoad *>()->setProgressDelay(0);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    // Cancel is clicked as soon as the dialog shows, whatever the decoder's pace.
    ProgressCanceller canceller;
    qApp->installEventFilter(&canceller);
    const bool loaded = canvas->loadImage(path("slow.png"));
    qApp->removeEventFilter(&canceller);
    QVERIFY(!loaded);
    QCOMPARE(canceller.maximum, 1000);
    QCOMPARE(canceller.clicked, QStringLiteral("Cancel"));
    QVERIFY2(canvas->fileErrorString().contains("cancelled"), qPrintable(canvas->fileErrorString()));
    QVERIFY(!canvas->findChild<QProgressDialog *>());
    QVERIFY(allLayerBytes(*canvas) == before);

    // The next load works as ever, while the cancelled one may still run.
    QVERIFY(canvas->loadImage(path("picture.png")));
    QCOMPARE(canvas->currentLayer->size(), QSize(97, 61));
}

void TestLayerFiles::resizeBeyondBudgetKeepsLayers()
{
    QSignalSpy refusals(&canvas->memoryBudget(), &MemoryBudget::refused);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    sendResize(*canvas, QSize(20000, 20000));

    QVERIFY(allLayerBytes(*canvas) == before);
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.at(0).at(0).toString().contains("limit of 32 MiB"),
             qPrintable(refusals.at(0).at(0).toString()));
    QVERIFY(canvas->memoryBudget().bytesInUse() <= canvas->memoryBudget().limit());

    // A stroke still lands where the layers are.
    mouseStroke(canvas.get(), {QPoint(5, 100), QPoint(60, 100)});
    QVERIFY(paintedPixels(*canvas->currentLayer, QRect(5, 95, 56, 10)) > 0);

    // Within the budget the layers grow with the window, keeping their pixels.
    const QImage drawn = canvas->currentLayer->copy();
    sendResize(*canvas, canvas->layers[0].size() + QSize(30, 20));
    QCOMPARE(refusals.size(), 1);
    for (const QImage &layer : std::as_const(canvas->layers))
        QCOMPARE(layer.size(), canvas->size());
    QCOMPARE(canvas->currentLayer->copy(drawn.rect()), drawn);
}

void TestLayerFiles::growthOutOfMemoryKeepsLayers()
{
#ifdef NIBORA_UNDER_ASAN
    QSKIP("AddressSanitizer ends the process on an allocation it cannot make");
#else
    canvas->memoryBudget().setLimit(std::numeric_limits<qint64>::max() / 2);
    QSignalSpy refusals(&canvas->memoryBudget(), &MemoryBudget::refused);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    sendResize(*canvas, QSize(1000000, 1000000)); // 4 TB a layer

    QVERIFY(allLayerBytes(*canvas) == before);
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.at(0).at(0).toString().contains("not enough memory"),
             qPrintable(refusals.at(0).at(0).toString()));
#endif
}

// The display's composite of the layers counts in the budget: where the
// layers have grown to fill it, no composite is made, and the view shows
// the layers all the same.
void TestLayerFiles::growthLeftNoRoomForComposite()
{
    canvas->resize(640, 480);
    const QString shown = firstDifference(canvas->grab().toImage(), expectedView(*canvas));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    const QSize grown(3000, 1000); // a layer of ten times the bytes
    const qint64 layerBytes = MemoryBudget::imageBytes(grown, TabletCanvas::LayerFormat);
    // Room for the grown layers beside the old ones, and for a stroke's
    // buffer of a layer's size, but none to spare.
    MemoryBudget &budget = canvas->memoryBudget();
    budget.setLimit(budget.bytesInUse() + 6 * layerBytes);

    sendResize(*canvas, grown);
    for (const QImage &layer : std::as_const(canvas->layers))
        QCOMPARE(layer.size(), grown);
    const QString grownShown = firstDifference(canvas->grab().toImage(), expectedView(*canvas));
    QVERIFY2(grownShown.isEmpty(), qPrintable(grownShown));
    QVERIFY2(budget.bytesInUse() <= budget.limit(),
             qPrintable(QString("%1 of %2").arg(budget.bytesInUse()).arg(budget.limit())));
}

void TestLayerFiles::strokesBeyondSmallerPictureLand()
{
    canvas->memoryBudget().setLimit(qint64(64) * 1024 * 1024);
    sendResize(*canvas, QSize(1280, 1000));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(path("small.png")));
    QVERIFY(canvas->loadImage(path("small.png")));
    QCOMPARE(canvas->currentLayer->size(), QSize(300, 200));

    canvas->penColor = Qt::blue;
    mouseStroke(canvas.get(), {QPoint(250, 150), QPoint(400, 300), QPoint(900, 700)});

    QCOMPARE(canvas->currentLayer->size(), QSize(1280, 1000));
    QVERIFY(paintedPixels(*canvas->currentLayer, QRect(300, 200, 980, 800)) > 2000);
    QCOMPARE(canvas->currentLayer->pixel(10, 10), qRgb(255, 255, 0));
    QCOMPARE(qAlpha(canvas->currentLayer->pixel(1000, 100)), 0);
    for (int i : {0, 1, 3, 4})
        QCOMPARE(canvas->layers[i].size(), QSize(1280, 1000));
}

void TestLayerFiles::strokeGrowthBeyondBudgetKeepsLayers()
{
    canvas->memoryBudget().setLimit(qint64(64) * 1024 * 1024);
    sendResize(*canvas, QSize(1280, 1000));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(path("small.png")));
    QVERIFY(canvas->loadImage(path("small.png")));
    canvas->memoryBudget().setLimit(canvas->memoryBudget().bytesInUse() + 1024 * 1024);
    QSignalSpy refusals(&canvas->memoryBudget(), &MemoryBudget::refused);
    const QList<QByteArray> before = allLayerBytes(*canvas);

    mouseStroke(canvas.get(), {QPoint(600, 500), QPoint(900, 700)});

    QVERIFY(allLayerBytes(*canvas) == before);
    QVERIFY(!refusals.isEmpty());
    QVERIFY(refusals.at(0).at(0).toString().contains("MiB"));
}

void TestLayerFiles::unpaintedLoadedPictureKeepsItsSize()
{
    sendResize(*canvas, QSize(800, 600));
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    QVERIFY(picture.save(path("small.png")));
    QVERIFY(canvas->loadImage(path("small.png")));

    // Painted inside only, through a window that grows.
    mouseStroke(canvas.get(), {QPoint(20, 20), QPoint(200, 150)});
    sendResize(*canvas, QSize(1000, 900));

    QCOMPARE(canvas->currentLayer->size(), QSize(300, 200));
    QCOMPARE(canvas->layers[0].size(), QSize(1000, 900));
    QVERIFY(canvas->saveImage(path("small-saved.png")));
    QCOMPARE(QImage(path("small-saved.png")).size(), QSize(300, 200));
}

void TestLayerFiles::saveRefusesAllButRegularFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("linkTarget"); // the name is made a link to it, unless empty
    QTest::addColumn<bool>("pipe");

    QTest::newRow("named pipe") << "pipe.png" << QString() << true;
    QTest::newRow("link to a device") << "null.png"
                                      << "/dev/null" << false;
    QTest::newRow("link to a named pipe") << "tofifo.png"
                                          << "fifo" << true;
}

void TestLayerFiles::saveRefusesAllButRegularFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, linkTarget);
    QFETCH(bool, pipe);

    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QString fileName = target.filePath(name);
    const QString pipeName = linkTarget.isEmpty() ? fileName : target.filePath("fifo");
    if (pipe)
        QCOMPARE(mkfifo(QFile::encodeName(pipeName).constData(), 0600), 0);
    if (!linkTarget.isEmpty())
        QVERIFY(QFile::link(pipe ? pipeName : linkTarget, fileName));
    struct stat before = {};
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &before), 0);

    QVERIFY(!canvas->saveImage(fileName));

    QVERIFY2(canvas->fileErrorString().contains("not a regular file"),
             qPrintable(canvas->fileErrorString()));
    struct stat after = {};
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QFileInfo(fileName).isSymLink(), !linkTarget.isEmpty());
}

void TestLayerFiles::saveThroughLinkWritesTarget()
{
    QTemporaryDir target;
    QVERIFY(target.isValid());
    QVERIFY(QDir(target.path()).mkdir("real"));
    QVERIFY(writeFile(target.filePath("real/picture.png"), "old"));
    QVERIFY(QFile::link(target.filePath("real/picture.png"), target.filePath("link.png")));

    QVERIFY(canvas->saveImage(target.filePath("link.png")));

    QVERIFY(QFileInfo(target.filePath("link.png")).isSymLink());
    QCOMPARE(QImage(target.filePath("real/picture.png")).size(), canvas->currentLayer->size());
}

void TestLayerFiles::saveKeepsPermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0640") << 0640;
    QTest::newRow("0604") << 0604;
    QTest::newRow("0444, read-only, replacing agreed") << 0444;
}

void TestLayerFiles::saveKeepsPermissions()
{
    QFETCH(int, mode);
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QString fileName = target.filePath("kept.png");
    QVERIFY(writeFile(fileName, "old"));
    QCOMPARE(chmod(QFile::encodeName(fileName).constData(), mode_t(mode)), 0);

    QVERIFY2(canvas->saveImage(fileName, true), qPrintable(canvas->fileErrorString()));

    struct stat status = {};
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
    QCOMPARE(QImage(fileName).size(), canvas->currentLayer->size());
}

// What a save killed before renaming its staging file over the target leaves:
// ".nibora-save-" and 16 hex digits, with QSaveFile's ".XXXXXX" where the
// kill came while it committed. The next save into the folder removes those
// of this user's that nobody holds open, and nothing else: a user's own
// "holiday.png.backup" has the shape of QSaveFile's temporary files but is
// never Nibora's.
void TestLayerFiles::saveRemovesStaleTemporaryFiles()
{
    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QByteArray png = encodeImage(samplePicture(20, 20), "png");
    const auto make = [&](const QString &name, const QByteArray &content) {
        QVERIFY(writeFile(target.filePath(name), content));
    };
    const QString staged = StaleTemporaryFiles::stagingName(QStringLiteral("drawing.png"));
    QVERIFY(staged.startsWith(".nibora-save-"));
    make(staged, png); // killed before the rename
    make(StaleTemporaryFiles::stagingName("a.ora") + ".q0W9e8", QByteArray()); // mid-commit
    make("holiday.png.backup", png);                                           // the user's own
    make("drawing.png.a1B2c3", png);
    make(".nibora-save-0123456789abcdeX", png); // not hex digits
    make("drawing.png", png);
    const QString heldName = StaleTemporaryFiles::stagingName("held.png");
    make(heldName, png);
    QFile held(target.filePath(heldName)); // a save in progress elsewhere
    QVERIFY(held.open(QIODevice::ReadOnly));
    const QString linkName = StaleTemporaryFiles::stagingName("link.png");
    QVERIFY(QFile::link(target.filePath("drawing.png"), target.filePath(linkName)));

    QVERIFY(canvas->saveImage(target.filePath("new.png")));

    QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    left.sort();
    QStringList expected = {".nibora-save-0123456789abcdeX",
                            "drawing.png",
                            "drawing.png.a1B2c3",
                            "holiday.png.backup",
                            "new.png",
                            heldName,
                            linkName};
    expected.sort();
    QCOMPARE(left, expected);
}

// A save writes its staging file beside the target and nothing else stays
// behind; through a link, the link's target is replaced and the link kept.
void TestLayerFiles::saveLeavesOnlyTheTarget()
{
    QTemporaryDir target;
    QVERIFY(target.isValid());
    QVERIFY(canvas->saveImage(target.filePath("one.png")));
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
             QStringList({"one.png"}));

    QVERIFY(QFile::link(target.filePath("one.png"), target.filePath("link.png")));
    canvas->currentLayer->fill(Qt::red);
    QVERIFY(canvas->saveImage(target.filePath("link.png")));
    QVERIFY(QFileInfo(target.filePath("link.png")).isSymLink());
    QCOMPARE(QImage(target.filePath("one.png")).pixel(0, 0), qRgb(255, 0, 0));
    QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    left.sort();
    QCOMPARE(left, QStringList({"link.png", "one.png"}));
}

// A BMP of 16 pixels across and any height in 1.1 KB: its run-length data
// ends at once.
QByteArray tallBmp(int height)
{
    QByteArray bmp = "BM" + QByteArray(12, '\0');
    QByteArray header(40, '\0');
    qToLittleEndian<quint32>(40, header.data());
    qToLittleEndian<qint32>(16, header.data() + 4);
    qToLittleEndian<qint32>(height, header.data() + 8);
    qToLittleEndian<quint16>(1, header.data() + 12);
    qToLittleEndian<quint16>(8, header.data() + 14);
    qToLittleEndian<quint32>(1, header.data() + 16); // run-length encoded, 8 bits
    qToLittleEndian<quint32>(2, header.data() + 20);
    qToLittleEndian<quint32>(256, header.data() + 32);
    bmp += header;
    for (int i = 0; i < 256; ++i)
        bmp += QByteArray(3, char(i)) + '\0';
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 10);
    bmp += QByteArray("\0\1", 2); // the end of the bitmap
    qToLittleEndian<quint32>(quint32(bmp.size()), bmp.data() + 2);
    return bmp;
}

// 16 x 2031632 pixels, more rows than a PNG holds, are refused; at 16 x
// 1000000 the picture loads, and painting beyond its 16 columns, which would
// take its layer to 5 GB, is refused.
void TestLayerFiles::tallPictureGrowsOnlyWithinBudget()
{
    canvas->memoryBudget().setLimit(qint64(512) * 1024 * 1024);
    QVERIFY(writeFile(path("taller.bmp"), tallBmp(2031632)));
    QVERIFY(!canvas->loadImage(path("taller.bmp")));
    QVERIFY2(canvas->fileErrorString().contains("at most 1000000 pixels a side"),
             qPrintable(canvas->fileErrorString()));

    QVERIFY(writeFile(path("tall.bmp"), tallBmp(1000000)));
    QSignalSpy refusals(&canvas->memoryBudget(), &MemoryBudget::refused);
    QVERIFY2(canvas->loadImage(path("tall.bmp")), qPrintable(canvas->fileErrorString()));
    QCOMPARE(canvas->currentLayer->size(), QSize(16, 1000000));
    sendResize(*canvas, QSize(1280, 1000));
    QCOMPARE(canvas->currentLayer->size(), QSize(16, 1000000));
    QCOMPARE(canvas->layers[0].size(), QSize(1280, 1000));
    QVERIFY(refusals.isEmpty());

    const QByteArray before = layerBytes(*canvas->currentLayer);
    mouseStroke(canvas.get(), {QPoint(100, 100), QPoint(600, 100)});
    QVERIFY(layerBytes(*canvas->currentLayer) == before);
    QVERIFY(!refusals.isEmpty());
    QVERIFY(refusals.at(0).at(0).toString().contains("limit of 512 MiB"));
    QVERIFY(canvas->memoryBudget().bytesInUse() <= canvas->memoryBudget().limit());
}

void TestLayerFiles::extremePositionsStayDefined_data()
{
    QTest::addColumn<QPointF>("far");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("rightward"); // the stroke crosses the right edge, else the left

    const qreal infinity = std::numeric_limits<qreal>::infinity();
    const qreal notANumber = std::numeric_limits<qreal>::quiet_NaN();
    for (const int zoom : {1, 8}) {
        const auto row = [zoom](const char *name, qreal x, bool rightward) {
            QTest::addRow("%s, zoom %d", name, zoom) << QPointF(x, 20) << zoom << rightward;
        };
        row("1e10", 1e10, true);
        row("2^31", 2147483648.0, true);
        row("infinity", infinity, true);
        row("-2^31 - 1", -2147483649.0, false);
        row("-infinity", -infinity, false);
        row("not a number", notANumber, false);
    }
}

// A stroke from the layer to a position beyond int, or to one that is not a
// number, stays defined (the sanitizer build checks the arithmetic): towards
// a far position it paints to the layer's edge, a position that is not a
// number is dropped, which leaves a tap: its dot at the press.
void TestLayerFiles::extremePositionsStayDefined()
{
    QFETCH(QPointF, far);
    QFETCH(int, zoom);
    QFETCH(bool, rightward);

    canvas->zoomFactor = zoom;
    canvas->currentLayer->fill(Qt::transparent);
    const QList<QByteArray> before = allLayerBytes(*canvas);
    const QImage blank = canvas->currentLayer->copy();
    QPointingDevice *stylus
            = makeTabletDevice(canvas.get(), "extreme stylus", 4242,
                               QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen);
    const QPointF start(20, 20);
    sendTablet(canvas.get(), stylus, QEvent::TabletPress, start, 1);
    sendTablet(canvas.get(), stylus, QEvent::TabletMove, far, 1);
    sendTablet(canvas.get(), stylus, QEvent::TabletRelease, far, 0);
    QVERIFY(!canvas->penDown);

    const QImage &layer = *canvas->currentLayer;
    const int y = 20 / zoom;
    if (std::isnan(far.x())) {
        const int reach = int(canvas->strokePen.widthF() / 2) + 2;
        const QRect dot(QPoint(20 / zoom - reach, y - reach), QSize(2 * reach, 2 * reach));
        QVERIFY(layer != blank);
        for (int v = 0; v < layer.height(); ++v)
            for (int u = 0; u < layer.width(); ++u)
                if (!dot.contains(u, v) && layer.pixel(u, v) != blank.pixel(u, v))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) changed").arg(u).arg(v)));
        return;
    }
    QVERIFY(qAlpha(layer.pixel(rightward ? layer.width() - 1 : 0, y)) > 0);
    for (int i : {0, 1, 3, 4})
        QVERIFY(layerBytes(canvas->layers[i]) == before[i]);
}

// The history keeps within what the layers leave of the budget: the oldest
// strokes go first, and the picture stays within its limit.
void TestLayerFiles::historyKeepsWithinBudget()
{
    MemoryBudget &budget = canvas->memoryBudget();
    budget.setLimit(budget.bytesInUse() + 2 * 1024 * 1024);
    QUndoStack *steps = canvas->history()->undoStack();
    for (int i = 0; i < 30; ++i) {
        const int y = 20 + (i * 37) % 400;
        mouseStroke(canvas.get(), {QPoint(5, y), QPoint(630, y + 10)});
        QVERIFY2(
                budget.bytesInUse() <= budget.limit(),
                qPrintable(
                        QStringLiteral("after stroke %1: %2 bytes").arg(i).arg(budget.bytesInUse())));
    }
    QVERIFY(steps->count() > 1);
    QVERIFY(steps->count() < 30);
    // What is kept still undoes.
    const QByteArray drawn = layerBytes(*canvas->currentLayer);
    steps->undo();
    QVERIFY(layerBytes(*canvas->currentLayer) != drawn);
}

// In the window, a growth the budget refuses shows its reason in one box
// that does not block, however often it is refused.
void TestLayerFiles::refusalShownInWindow()
{
    auto *shown = new TabletCanvas;
    MainWindow window(shown);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    shown->memoryBudget().setLimit(shown->memoryBudget().bytesInUse());

    window.resize(window.width() + 200, window.height() + 100);
    QTRY_VERIFY(window.findChild<QMessageBox *>(QStringLiteral("memoryRefusal")));
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("memoryRefusal"));
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(box->informativeText().contains("MiB"), qPrintable(box->informativeText()));
    window.resize(window.width() + 50, window.height() + 50);
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == box);
    box->accept();
}

QTEST_MAIN(TestLayerFiles)
#include "tst_layerfiles.moc"
