// A library brush's strokes, fed to the canvas as real tablet and mouse
// events, against libmypaint painting the same events onto its own fixed
// tiled surface: every brush of the installed collection, the presets'
// scales, the mouse's pressure, the eraser end; and a library stroke as a
// step: undone, redone, in the journal and restored from it.
#include "brush/brushcollection.h"
#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "imagediff.h"
#include "journal/journalfeed.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "journal/recoveryjournal.h"
#include "mypaintreference.h"
#include "raster/memorybudget.h"
#include "strokecanvas.h"
#include "tabletdevice.h"

#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QUndoStack>
#include <QtTest>

#include <cmath>

namespace {
// The canvas's events: view positions (the layer's at zoom 1), tablet
// pressure, tilts in degrees, timestamps in milliseconds.
struct PenSample
{
    QPointF position;
    qreal pressure;
    qreal xTilt;
    qreal yTilt;
    qint64 time;
};

// A wavy stroke across the canvas, pressing harder and leaning further as
// it goes, at 125 events a second.
QList<PenSample> wave()
{
    QList<PenSample> samples;
    for (int i = 0; i <= 40; ++i) {
        const qreal t = i / 40.0;
        samples.append({QPointF(12.25 + 170 * t, 70.5 + 40 * std::sin(t * 6.2)), 0.2 + 0.7 * t,
                        -30 + 70 * t, 20 - 40 * t, 1000 + 8 * i});
    }
    return samples;
}

// libmypaint's events for the canvas's: the pressure as the canvas keeps it
// (0..255), tilts of 60 degrees as the full range, the seconds between
// events (none before the press).
QList<BrushSample> brushSamples(const QList<PenSample> &pen, bool mouse = false)
{
    QList<BrushSample> samples;
    for (qsizetype i = 0; i < pen.size(); ++i) {
        const PenSample &s = pen[i];
        samples.append({s.position, mouse ? 0.5 : qRound(s.pressure * 255) / 255.0,
                        mouse ? 0 : s.xTilt / 60, mouse ? 0 : s.yTilt / 60,
                        i == 0 ? 0.0 : (s.time - pen[i - 1].time) / 1000.0});
    }
    return samples;
}

void sendPen(QWidget *canvas, const QPointingDevice *device, const QList<PenSample> &samples,
             bool release = true)
{
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const PenSample &s = samples[i];
        const QEvent::Type type = i == 0 ? QEvent::TabletPress : QEvent::TabletMove;
        QTabletEvent event(type, device, s.position, canvas->mapToGlobal(s.position), s.pressure,
                           s.xTilt, s.yTilt, 0, 0, 0, Qt::NoModifier,
                           i == 0 ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton);
        event.setTimestamp(quint64(s.time));
        QCoreApplication::sendEvent(canvas, &event);
    }
    if (!release)
        return;
    QTabletEvent lift(QEvent::TabletRelease, device, samples.last().position,
                      canvas->mapToGlobal(samples.last().position), 0, 0, 0, 0, 0, 0,
                      Qt::NoModifier, Qt::LeftButton, Qt::NoButton);
    lift.setTimestamp(quint64(samples.last().time + 8));
    QCoreApplication::sendEvent(canvas, &lift);
}

void sendMouse(QWidget *canvas, const QList<PenSample> &samples)
{
    for (qsizetype i = 0; i <= samples.size(); ++i) {
        const PenSample &s = samples[qMin(i, samples.size() - 1)];
        const QEvent::Type type = i == 0 ? QEvent::MouseButtonPress
                : i == samples.size()    ? QEvent::MouseButtonRelease
                                         : QEvent::MouseMove;
        QMouseEvent event(type, s.position, s.position, canvas->mapToGlobal(s.position),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        event.setTimestamp(quint64(s.time));
        QCoreApplication::sendEvent(canvas, &event);
    }
}

// Translucent stripes of three colours, for smudging brushes to pick up.
QImage stripes(const QSize &size)
{
    QImage image(size, Raster::LayerFormat);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor colours[3]
            = {QColor(200, 30, 30, 255), QColor(30, 160, 40, 140), QColor(20, 40, 220, 200)};
    for (int x = 0; x < size.width(); x += 18)
        painter.fillRect(QRect(x, 0, 12, size.height()), colours[(x / 18) % 3]);
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b, QPoint *where = nullptr)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = qMax(
                    qMax(qAbs(qRed(la[x]) - qRed(lb[x])), qAbs(qGreen(la[x]) - qGreen(lb[x]))),
                    qMax(qAbs(qBlue(la[x]) - qBlue(lb[x])), qAbs(qAlpha(la[x]) - qAlpha(lb[x]))));
            if (d > largest) {
                largest = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    }
    return largest;
}

// How much a stroke changed a layer: the mean over its pixels of the
// largest channel change, in levels.
double meanChange(const QImage &before, const QImage &after)
{
    double sum = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            sum += qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                        qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
        }
    return sum / (before.width() * before.height());
}

QByteArray brushJson(const QString &name)
{
    QFile file(BrushCollection::fileIn(BrushCollection::defaultFolder(), name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A stroke canvas of whole tiles (256 x 192) whose layer 1 holds start,
// with the presets the program starts with, w1 and o1.
std::unique_ptr<TabletCanvas> brushCanvas(const QImage &start)
{
    auto canvas = makeStrokeCanvas();
    canvas->minWidth = 0;
    canvas->widthDivisor = 100;
    canvas->minOpacity = 0;
    canvas->opacityDivisor = 1;
    canvas->resize(start.size());
    canvas->layers[1] = start;
    canvas->penColor = QColor(190, 60, 30);
    return canvas;
}
} // namespace

class TestLibraryBrush : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void everyBrushPaintsAsLibmypaint();
    void presetsScaleRadiusAndOpacity_data();
    void presetsScaleRadiusAndOpacity();
    void mousePaintsAtHalfPressure();
    void eraserEndErases();
    void damagedBrushIsRefused_data();
    void damagedBrushIsRefused();
    void strokeIsOneStepUndoneAndRedone();
    void strokeReachesJournal();

private:
    QPointingDevice *pen = nullptr;
    QPointingDevice *eraser = nullptr;
};

void TestLibraryBrush::initTestCase()
{
    pen = makeTabletDevice(this, "pen", 7001, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen);
    eraser = makeTabletDevice(this, "eraser", 7002, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Eraser);
}

// libmypaint's randomness starts from the same seed for every new brush, so
// even charcoal and its kin paint the same events the same way: each brush
// must give libmypaint's own pixels, to one level in 255. Where libmypaint
// itself does not repeat a stroke (it reads memory it left uninitialised),
// the strokes must change the layer as much.
// Brushes made for a newer libmypaint have inputs this one does not know;
// libmypaint is given them without those, as the program leaves them out.
void TestLibraryBrush::everyBrushPaintsAsLibmypaint()
{
    const BrushCollection collection = BrushCollection::read(BrushCollection::defaultFolder());
    QVERIFY2(collection.skipped.isEmpty(), qPrintable(collection.skipped.join(QLatin1Char('\n'))));
    QVERIFY(collection.brushes.size() > 100);
    const QImage start = stripes(QSize(256, 192));
    const QList<PenSample> events = wave();
    int repeatable = 0;
    QStringList unrepeatable;
    for (const BrushCollection::Brush &entry : collection.brushes) {
        const QByteArray json = brushJson(entry.name);
        QString error;
        auto canvas = brushCanvas(start);
        canvas->libraryBrush = LibraryBrush::fromJson(json, &error);
        QVERIFY2(canvas->libraryBrush, qPrintable(entry.name + QLatin1String(": ") + error));
        sendPen(canvas.get(), pen, events);

        const auto setup
                = [&](MyPaintBrush *brush) { MyPaintReference::setColor(brush, canvas->penColor); };
        const QImage expected = MyPaintReference::paint(json, start, brushSamples(events), setup);
        const QImage again = MyPaintReference::paint(json, start, brushSamples(events), setup);
        const QImage &painted = canvas->layers[1];
        if (largestDifference(expected, again) <= 1 && !MyPaintReference::usesSmudgeBuckets(json)) {
            ++repeatable;
            QPoint where;
            const int difference = largestDifference(painted, expected, &where);
            QVERIFY2(difference <= 1,
                     qPrintable(QStringLiteral("%1: %2 levels at (%3, %4)")
                                        .arg(entry.name)
                                        .arg(difference)
                                        .arg(where.x())
                                        .arg(where.y())));
        } else {
            unrepeatable << entry.name;
            const double ours = meanChange(start, painted);
            const double theirs = meanChange(start, expected);
            QVERIFY2(std::abs(ours - theirs) <= 0.1 * theirs + 0.05,
                     qPrintable(QStringLiteral("%1: mean change %2, libmypaint's %3")
                                        .arg(entry.name)
                                        .arg(ours)
                                        .arg(theirs)));
        }
    }
    qInfo("%d of %d brushes repeat exactly; not: %s", repeatable, int(collection.brushes.size()),
          qPrintable(unrepeatable.join(QLatin1String(", "))));
}

void TestLibraryBrush::presetsScaleRadiusAndOpacity_data()
{
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("widthDivisor");
    QTest::addColumn<int>("minOpacity");
    QTest::addColumn<int>("opacityDivisor");
    QTest::addColumn<double>("radiusScale");
    QTest::addColumn<double>("opacityScale");
    QTest::newRow("w1 o1: the brush as its file has it") << 0 << 100 << 0 << 1 << 1.0 << 1.0;
    QTest::newRow("w3 o3") << 3 << 25 << 100 << 8 << (3 + 255 / 25.0) / 2.55 << 131 / 255.0;
    QTest::newRow("w5 o2") << 12 << 50 << 50 << 8 << (12 + 255 / 50.0) / 2.55 << 81 / 255.0;
}

// The width presets scale the brush's radius by their widths at full
// pressure against the first's, the opacity presets its opacity by theirs.
void TestLibraryBrush::presetsScaleRadiusAndOpacity()
{
    QFETCH(int, minWidth);
    QFETCH(int, widthDivisor);
    QFETCH(int, minOpacity);
    QFETCH(int, opacityDivisor);
    QFETCH(double, radiusScale);
    QFETCH(double, opacityScale);
    const QByteArray json = brushJson(QStringLiteral("classic/brush"));
    const QImage start = stripes(QSize(256, 192));
    QString error;
    auto canvas = brushCanvas(start);
    canvas->libraryBrush = LibraryBrush::fromJson(json, &error);
    QVERIFY(canvas->libraryBrush);
    canvas->minWidth = minWidth;
    canvas->widthDivisor = widthDivisor;
    canvas->minOpacity = minOpacity;
    canvas->opacityDivisor = opacityDivisor;
    sendPen(canvas.get(), pen, wave());

    const QImage expected
            = MyPaintReference::paint(json, start, brushSamples(wave()), [&](MyPaintBrush *brush) {
                  MyPaintReference::setColor(brush, canvas->penColor);
                  const auto scale = [brush](MyPaintBrushSetting setting, float by, bool log) {
                      const float base = mypaint_brush_get_base_value(brush, setting);
                      mypaint_brush_set_base_value(brush, setting,
                                                   log ? base + std::log(by) : base * by);
                  };
                  scale(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, float(radiusScale), true);
                  scale(MYPAINT_BRUSH_SETTING_OPAQUE, float(opacityScale), false);
              });
    QVERIFY(meanChange(start, expected) > 1);
    QCOMPARE_LE(largestDifference(canvas->layers[1], expected), 1);
}

void TestLibraryBrush::mousePaintsAtHalfPressure()
{
    const QByteArray json = brushJson(QStringLiteral("classic/pen"));
    const QImage start = stripes(QSize(256, 192));
    QString error;
    auto canvas = brushCanvas(start);
    canvas->libraryBrush = LibraryBrush::fromJson(json, &error);
    QVERIFY(canvas->libraryBrush);
    sendMouse(canvas.get(), wave());
    const QImage expected = MyPaintReference::paint(
            json, start, brushSamples(wave(), true),
            [&](MyPaintBrush *brush) { MyPaintReference::setColor(brush, canvas->penColor); });
    QVERIFY(meanChange(start, expected) > 1);
    QCOMPARE_LE(largestDifference(canvas->layers[1], expected), 1);
}

// The stylus's eraser end makes any brush erase, as libmypaint's eraser
// setting does.
void TestLibraryBrush::eraserEndErases()
{
    const QByteArray json = brushJson(QStringLiteral("classic/charcoal"));
    QImage start(256, 192, Raster::LayerFormat);
    start.fill(QColor(40, 90, 200));
    QString error;
    auto canvas = brushCanvas(start);
    canvas->libraryBrush = LibraryBrush::fromJson(json, &error);
    QVERIFY(canvas->libraryBrush);
    sendPen(canvas.get(), eraser, wave());
    const QImage expected
            = MyPaintReference::paint(json, start, brushSamples(wave()), [&](MyPaintBrush *brush) {
                  MyPaintReference::setColor(brush, canvas->penColor);
                  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_ERASER, 1);
              });
    QCOMPARE_LE(largestDifference(canvas->layers[1], expected), 1);
    // Erased: only alpha went, nothing of the pen's colour came.
    int erased = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const QColor pixel = QColor::fromRgba(canvas->layers[1].pixel(x, y));
            erased += pixel.alpha() < 255;
            QVERIFY(pixel.alpha() == 0 || (pixel.hue() > 210 && pixel.hue() < 230));
        }
    QVERIFY(erased > 500);
}

void TestLibraryBrush::damagedBrushIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("not JSON") << QByteArray("{\"settings\": {");
    QTest::newRow("an array") << QByteArray("[1, 2]");
    QTest::newRow("no version") << QByteArray("{\"settings\": {}}");
    QTest::newRow("a version libmypaint does not read")
            << QByteArray("{\"version\": 2, \"settings\": {}}");
    QTest::newRow("a base value that is no number")
            << QByteArray("{\"version\": 3, \"settings\": {\"opaque\": "
                          "{\"base_value\": \"full\", \"inputs\": {}}}}");
    QTest::newRow("a setting that is no object")
            << QByteArray("{\"version\": 3, \"settings\": {\"opaque\": 1.0}}");
    QTest::newRow("a mapping point of three numbers")
            << QByteArray("{\"version\": 3, \"settings\": {\"opaque\": {\"base_value\": 1.0, "
                          "\"inputs\": {\"pressure\": [[0, 0, 0], [1, 1, 1]]}}}}");
}

// Refused with a reason, before libmypaint's reader would warn on standard
// error about it.
void TestLibraryBrush::damagedBrushIsRefused()
{
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!LibraryBrush::fromJson(json, &error));
    QVERIFY(!error.isEmpty());
}

// A library stroke is one step: undo gives back the layer as it was, every
// pixel, and redo the stroke.
void TestLibraryBrush::strokeIsOneStepUndoneAndRedone()
{
    const QImage start = stripes(QSize(256, 192));
    QString error;
    auto canvas = brushCanvas(start);
    canvas->libraryBrush
            = LibraryBrush::fromJson(brushJson(QStringLiteral("classic/smudge")), &error);
    QVERIFY(canvas->libraryBrush);
    // The tiles the stroke keeps at libmypaint's precision count in the
    // picture's budget while it lasts.
    const qint64 bytesBefore = canvas->memoryBudget().bytesInUse();
    const QList<PenSample> events = wave();
    sendPen(canvas.get(), pen, events.mid(0, events.size() - 1), false);
    const qint64 bytesDuring = canvas->memoryBudget().bytesInUse();
    QVERIFY(bytesDuring - bytesBefore >= 4 * 64 * 64 * 8);
    sendPen(canvas.get(), pen, events.mid(events.size() - 1));
    QCOMPARE_LT(canvas->memoryBudget().bytesInUse(), bytesDuring);
    const QImage painted = canvas->layers[1];
    QVERIFY(meanChange(start, painted) > 0.5);
    QCOMPARE(canvas->undoStack()->count(), 1);
    canvas->history()->undo();
    QCOMPARE(firstDifference(canvas->layers[1], start), QString());
    canvas->history()->redo();
    QCOMPARE(firstDifference(canvas->layers[1], painted), QString());
}

// The journal holds the picture as the stroke left it, so a restore brings
// it back.
void TestLibraryBrush::strokeReachesJournal()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QImage start = stripes(QSize(256, 192));
    QString error;
    auto canvas = brushCanvas(start);
    canvas->libraryBrush
            = LibraryBrush::fromJson(brushJson(QStringLiteral("classic/charcoal")), &error);
    QVERIFY(canvas->libraryBrush);
    RecoveryJournal journal(canvas->document());
    JournalFeed feed(canvas->undoStack(), &journal, JournalFeed::changeOfHistoryStep);
    journal.start();
    QVERIFY(journal.isWriting());
    QSignalSpy written(journal.journalWriter(), &JournalWriter::written);
    sendPen(canvas.get(), pen, wave());
    QVERIFY(meanChange(start, canvas->layers[1]) > 0.5);
    QVERIFY(QTest::qWaitFor([&] { return !written.isEmpty() && written.last().at(0).toInt() >= 2; },
                            10000));

    JournalReader reader(journal.journalPath());
    QCOMPARE(reader.read(), JournalReader::Complete);
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(firstDifference(reader.picture().layers[i], canvas->layers[i]), QString());
    journal.discard();
}

QTEST_MAIN(TestLibraryBrush)
#include "tst_librarybrush.moc"
