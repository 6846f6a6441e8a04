// The recovery journal on its own: what its writer thread puts on the disk
// reads back as the same picture; a journal cut short or damaged gives what
// can be trusted and says which; it folds itself into a snapshot to stay
// short; two programs never share a slot; an unwritable folder is told once.
// The program's session starts its journal after the first frame, and loses
// nothing made before.

#include "app/commandline.h"
#include "app/programsession.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "filebytes.h"
#include "history/canvashistory.h"
#include "imagediff.h"
#include "journal/journalfeed.h"
#include "journal/journalframe.h"
#include "journal/journalreader.h"
#include "journal/journalrecord.h"
#include "journal/journalwriter.h"
#include "journal/recoveryjournal.h"
#include "journal/recoveryslot.h"
#include "modaldialogdriver.h"
#include "noiselayer.h"
#include "privatedatahome.h"
#include "pointerinput.h"
#include "strokecanvas.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"
#include "ui/recoveryoffer.h"

#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

// A step that puts noise into rect of one layer, with the state fields given.
JournalRecord noiseStep(int layer, const QRect &rect, quint32 seed, int currentLayer,
                        const QList<qint32> &opacity, const QList<QSize> &sizes)
{
    JournalRecord record;
    record.kind = JournalRecord::Step;
    record.time = 1'700'000'000'000 + seed;
    record.currentLayer = currentLayer;
    record.layerOpacity = opacity;
    record.layerSizes = sizes;
    record.patches.append({layer, rect.topLeft(), noiseLayer(rect.size(), seed)});
    return record;
}

// A blank start, then steps on several layers that also change a layer's
// size, a layer's visibility and the current layer.
QList<JournalRecord> sampleRecords()
{
    const QSize size(300, 200);
    QList<QSize> sizes(5, size);
    QList<qint32> opacity(5, 255);
    QList<JournalRecord> records;

    JournalRecord start;
    start.kind = JournalRecord::Snapshot;
    start.time = 1'700'000'000'000;
    start.layerOpacity = opacity;
    start.layerSizes = sizes;
    records << start;

    records << noiseStep(1, QRect(10, 10, 64, 64), 1, 1, opacity, sizes);
    sizes[2] = QSize(420, 250); // a load of a larger image
    records << noiseStep(2, QRect(QPoint(0, 0), sizes[2]), 2, 2, opacity, sizes);
    opacity[3] = ~128; // a sheet of 128, then hidden
    records << noiseStep(3, QRect(100, 50, 120, 90), 3, 3, opacity, sizes);
    records << noiseStep(0, QRect(250, 150, 50, 50), 4, 0, opacity, sizes);
    records << noiseStep(1, QRect(40, 30, 64, 64), 5, 1, opacity, sizes);
    return records;
}

JournalPicture pictureAfter(const QList<JournalRecord> &records, int last)
{
    JournalPicture picture;
    for (int i = 0; i <= last; ++i)
        records[i].applyTo(picture);
    return picture;
}

QString pictureDifference(const JournalPicture &actual, const JournalPicture &expected)
{
    if (actual.isNull() || expected.isNull())
        return QStringLiteral("no picture");
    for (int i = 0; i < JournalPicture::LayerCount; ++i) {
        const QString difference = firstDifference(actual.layers[i], expected.layers[i]);
        if (!difference.isEmpty())
            return QStringLiteral("layer %1: %2").arg(i).arg(difference);
    }
    if (actual.layerOpacity != expected.layerOpacity)
        return QStringLiteral("opacity entries differ");
    if (actual.currentLayer != expected.currentLayer)
        return QStringLiteral("current layer %1, expected %2")
                .arg(actual.currentLayer)
                .arg(expected.currentLayer);
    if (actual.time != expected.time)
        return QStringLiteral("time differs");
    return {};
}

// The journal file as a hand-made sequence of frames.
QByteArray journalBytes(const QList<JournalRecord> &records, QList<qint64> *frameStarts = nullptr)
{
    QByteArray bytes = JournalFrame::fileHeader();
    for (const JournalRecord &record : records) {
        if (frameStarts)
            frameStarts->append(bytes.size());
        bytes += JournalFrame::frame(record.encode());
    }
    return bytes;
}

// Where the journal on the disk differs from canvas's picture; empty once it
// holds it.
QString journalDifference(const QString &path, const TabletCanvas &canvas)
{
    if (path.isEmpty())
        return QStringLiteral("no journal");
    JournalReader reader(path);
    if (reader.read() != JournalReader::Complete)
        return QStringLiteral("journal not complete");
    const JournalPicture &onDisk = reader.picture();
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        const QString difference = firstDifference(onDisk.layers[i], canvas.layers[i]);
        if (!difference.isEmpty())
            return QStringLiteral("layer %1: %2").arg(i).arg(difference);
    }
    if (onDisk.layerOpacity != canvas.layerOpacity)
        return QStringLiteral("opacity entries differ");
    if (onDisk.currentLayer != canvas.currentLayerIndex)
        return QStringLiteral("current layer differs");
    return {};
}

// Claims the orphans as a second program starting now would, in a process of
// its own; how many it got, or -1.
int orphansClaimedByAnotherProgram()
{
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim-orphans")});
    if (!other.waitForFinished(10000) || other.exitCode() != 0)
        return -1;
    bool ok = false;
    const int claimed = other.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? claimed : -1;
}

bool waitForWritten(QSignalSpy &spy, int count)
{
    return QTest::qWaitFor([&] { return !spy.isEmpty() && spy.last().at(0).toInt() >= count; },
                           10000);
}

} // namespace

class RecoveryJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void writtenJournalReadsBack();
    void cutShortJournalRestoresLastCompleteRecord_data();
    void cutShortJournalRestoresLastCompleteRecord();
    void damagedJournalRestoresWhatCanBeTrusted_data();
    void damagedJournalRestoresWhatCanBeTrusted();
    void recordClaimingMoreThanItsBytesInflateToIsRefused();
    void patchOutsideItsLayerIsRefused_data();
    void patchOutsideItsLayerIsRefused();
    void foldingKeepsJournalShort();
    void twoProgramsNeverShareASlot();
    void unwritableFolderIsToldOnce();
    void canvasStepReachesJournal();
    void stepsUndoneAndRedoneReachJournal();
    void startOffersOrphanedPicture_data();
    void startOffersOrphanedPicture();
    void restoredPictureIsUnsavedWithoutStep();
    void stepBeforeJournalStartsIsInIt_data();
    void stepBeforeJournalStartsIsInIt();
    void secondProgramDoesNotTakeSlotOfStartingOne();
    void visibilityReachesJournalWithoutStep();

private:
    std::unique_ptr<QTemporaryDir> data;
};

// Every test gets a data location of its own, never the user's.
void RecoveryJournalTest::init()
{
    data = privateDataHome();
    QVERIFY(data);
}

void RecoveryJournalTest::writtenJournalReadsBack()
{
    const QList<JournalRecord> records = sampleRecords();
    const QString path = data->filePath(QStringLiteral("j.journal"));
    {
        JournalWriter writer(path);
        QSignalSpy written(&writer, &JournalWriter::written);
        QSignalSpy failed(&writer, &JournalWriter::failed);
        for (const JournalRecord &record : records)
            writer.append(record);
        QVERIFY(waitForWritten(written, int(records.size())));
        QCOMPARE(failed.size(), 0);
        // On the disk while the writer still runs: nothing waits for its end.
        JournalReader reader(path);
        QCOMPARE(reader.read(), JournalReader::Complete);
        QCOMPARE(reader.recordCount(), records.size());
        const QString difference = pictureDifference(
                reader.picture(), pictureAfter(records, int(records.size()) - 1));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    QCOMPARE(readFile(path), journalBytes(records));
}

void RecoveryJournalTest::cutShortJournalRestoresLastCompleteRecord_data()
{
    QTest::addColumn<int>("frame");      // the frame the cut falls in
    QTest::addColumn<int>("cutInto");    // bytes of it kept; negative: from its end
    QTest::addColumn<int>("zeroTail");   // zero bytes after the cut
    QTest::addColumn<int>("lastRecord"); // the last record restored
    QTest::addColumn<int>("status");

    QTest::newRow("in the last frame's header") << 5 << 7 << 0 << 4 << int(JournalReader::CutShort);
    QTest::newRow("in the last frame's pixels")
            << 5 << -10 << 0 << 4 << int(JournalReader::CutShort);
    QTest::newRow("after the marker only") << 3 << 2 << 0 << 2 << int(JournalReader::CutShort);
    QTest::newRow("zeros after a power cut")
            << 4 << 30 << 4096 << 3 << int(JournalReader::CutShort);
    QTest::newRow("between two frames") << 4 << 0 << 0 << 3 << int(JournalReader::Complete);
}

void RecoveryJournalTest::cutShortJournalRestoresLastCompleteRecord()
{
    QFETCH(int, frame);
    QFETCH(int, cutInto);
    QFETCH(int, zeroTail);
    QFETCH(int, lastRecord);
    QFETCH(int, status);

    const QList<JournalRecord> records = sampleRecords();
    QList<qint64> starts;
    const QByteArray whole = journalBytes(records, &starts);
    const qint64 frameEnd = frame + 1 < starts.size() ? starts[frame + 1] : whole.size();
    const qint64 cut = cutInto >= 0 ? starts[frame] + cutInto : frameEnd + cutInto;
    const QString path = data->filePath(QStringLiteral("j.journal"));
    QVERIFY(writeFile(path, whole.left(cut) + QByteArray(zeroTail, '\0')));

    JournalReader reader(path);
    QCOMPARE(int(reader.read()), status);
    QCOMPARE(reader.recordCount(), lastRecord + 1);
    const QString difference
            = pictureDifference(reader.picture(), pictureAfter(records, lastRecord));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void RecoveryJournalTest::damagedJournalRestoresWhatCanBeTrusted_data()
{
    QTest::addColumn<int>("frame");      // the frame damaged, -1 none
    QTest::addColumn<int>("offset");     // into it; negative: from its end
    QTest::addColumn<int>("snapshotAt"); // a snapshot replaces this record, -1 none
    QTest::addColumn<int>("lastRecord"); // the last record of the picture restored
    QTest::addColumn<int>("status");

    QTest::newRow("pixels of a middle step") << 2 << -100 << -1 << 1 << int(JournalReader::Damaged);
    QTest::newRow("marker of a middle step") << 3 << 0 << -1 << 2 << int(JournalReader::Damaged);
    QTest::newRow("length of a middle step") << 3 << 5 << -1 << 2 << int(JournalReader::Damaged);
    QTest::newRow("last step") << 5 << -3 << -1 << 4 << int(JournalReader::Damaged);
    QTest::newRow("step before a snapshot") << 2 << -100 << 4 << 5 << int(JournalReader::Damaged);
    QTest::newRow("first snapshot") << 0 << -5 << -1 << -1 << int(JournalReader::Unusable);
    QTest::newRow("first snapshot, a later one")
            << 0 << -5 << 3 << 5 << int(JournalReader::Damaged);
    QTest::newRow("no damage, a later snapshot")
            << -1 << 0 << 3 << 5 << int(JournalReader::Complete);
}

void RecoveryJournalTest::damagedJournalRestoresWhatCanBeTrusted()
{
    QFETCH(int, frame);
    QFETCH(int, offset);
    QFETCH(int, snapshotAt);
    QFETCH(int, lastRecord);
    QFETCH(int, status);

    QList<JournalRecord> records = sampleRecords();
    if (snapshotAt >= 0) {
        JournalRecord snapshot = JournalRecord::snapshotOf(pictureAfter(records, snapshotAt));
        records[snapshotAt] = snapshot;
    }
    QList<qint64> starts;
    QByteArray bytes = journalBytes(records, &starts);
    if (frame >= 0) {
        const qint64 frameEnd = frame + 1 < starts.size() ? starts[frame + 1] : bytes.size();
        const qint64 at = offset >= 0 ? starts[frame] + offset : frameEnd + offset;
        bytes[at] = char(bytes[at] ^ 0x5a);
    }
    const QString path = data->filePath(QStringLiteral("j.journal"));
    QVERIFY(writeFile(path, bytes));

    JournalReader reader(path);
    QCOMPARE(int(reader.read()), status);
    if (lastRecord < 0) {
        QVERIFY(reader.picture().isNull());
        return;
    }
    const QString difference
            = pictureDifference(reader.picture(), pictureAfter(records, lastRecord));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// A record's stated size is checked against what its compressed bytes can
// give, so that damage there allocates nothing; a blank patch, the record
// that compresses best, still reads back.
void RecoveryJournalTest::recordClaimingMoreThanItsBytesInflateToIsRefused()
{
    const QSize size(4096, 4096);
    JournalRecord blank;
    blank.kind = JournalRecord::Step;
    blank.layerOpacity = QList<qint32>(5, 255);
    blank.layerSizes = QList<QSize>(5, size);
    QImage pixels(size, JournalPicture::Format);
    pixels.fill(Qt::transparent);
    blank.patches.append({2, QPoint(0, 0), pixels});
    QByteArray bytes = blank.encode();
    QVERIFY(bytes.size() < size.width() * size.height() * 4 / 100);
    JournalRecord read;
    QVERIFY(JournalRecord::decode(bytes, &read));
    QCOMPARE(read.patches.size(), 1);
    QCOMPARE(read.patches[0].pixels, pixels);

    const QByteArray small = sampleRecords().at(1).encode();
    QVERIFY(JournalRecord::decode(small, &read));
    for (QByteArray damaged : {small, bytes}) {
        qToBigEndian<quint32>(0xfffffff0u, damaged.data());
        QVERIFY(!JournalRecord::decode(damaged, &read));
    }
}

void RecoveryJournalTest::patchOutsideItsLayerIsRefused_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("inside") << QPoint(48, 24) << true;
    QTest::newRow("past the right edge") << QPoint(49, 0) << false;
    QTest::newRow("past the bottom edge") << QPoint(0, 25) << false;
    QTest::newRow("left of the layer") << QPoint(-1, 0) << false;
    // Regression: the patch's far edge overflowed, and the check passed it.
    QTest::newRow("corner near the integer limit, x")
            << QPoint(std::numeric_limits<int>::max() - 8, 0) << false;
    QTest::newRow("corner near the integer limit, y")
            << QPoint(0, std::numeric_limits<int>::max() - 4) << false;
}

void RecoveryJournalTest::patchOutsideItsLayerIsRefused()
{
    QFETCH(QPoint, origin);
    QFETCH(bool, accepted);
    JournalRecord step;
    step.kind = JournalRecord::Step;
    step.layerOpacity = QList<qint32>(5, 255);
    step.layerSizes = QList<QSize>(5, QSize(64, 32));
    QImage pixels(16, 8, JournalPicture::Format);
    pixels.fill(Qt::red);
    step.patches.append({3, origin, pixels});
    JournalRecord read;
    QCOMPARE(JournalRecord::decode(step.encode(), &read), accepted);
    if (accepted)
        QCOMPARE(read.patches.value(0).pixels, pixels);
}

void RecoveryJournalTest::foldingKeepsJournalShort()
{
    const QList<JournalRecord> records = sampleRecords();
    const QString path = data->filePath(QStringLiteral("j.journal"));
    JournalWriter writer(path);
    writer.setFoldBytes(1);
    QSignalSpy written(&writer, &JournalWriter::written);
    QList<JournalRecord> all = records;
    // The same steps over and over: the journal would grow with each.
    for (int round = 0; round < 10; ++round)
        all << records.mid(1);
    for (const JournalRecord &record : all) {
        writer.append(record);
        QVERIFY(waitForWritten(written,
                               int(written.isEmpty() ? 1 : written.last().at(0).toInt() + 1)));
    }
    const JournalPicture expected = pictureAfter(all, int(all.size()) - 1);
    const qint64 snapshotBytes
            = JournalFrame::frame(JournalRecord::snapshotOf(expected).encode()).size();
    const qint64 size = QFileInfo(path).size();
    QVERIFY2(size <= JournalFrame::fileHeader().size() + 3 * snapshotBytes,
             qPrintable(QStringLiteral("%1 bytes, a snapshot %2").arg(size).arg(snapshotBytes)));

    JournalReader reader(path);
    QCOMPARE(reader.read(), JournalReader::Complete);
    QVERIFY(reader.recordCount() < all.size() / 2);
    const QString difference = pictureDifference(reader.picture(), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Another program is this test run again as a child that takes a slot and
// holds it until it is killed.
void RecoveryJournalTest::twoProgramsNeverShareASlot()
{
    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-slot")});
    QVERIFY(other.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine(); }, 10000));
    const QString othersJournal = QString::fromLocal8Bit(other.readLine().trimmed());
    QVERIFY2(othersJournal.endsWith(QStringLiteral(".journal")), qPrintable(othersJournal));
    QVERIFY(writeFile(othersJournal, JournalFrame::fileHeader()));

    QString error;
    const auto mine = RecoverySlot::create(&error);
    QVERIFY2(mine, qPrintable(error));
    QVERIFY(writeFile(mine->journalPath(), JournalFrame::fileHeader()));
    QVERIFY(mine->journalPath() != othersJournal);
    // While both run, neither slot is anyone else's to take.
    QVERIFY(RecoverySlot::claimOrphans().empty());

    other.kill();
    QVERIFY(other.waitForFinished());
    const auto orphans = RecoverySlot::claimOrphans();
    QCOMPARE(orphans.size(), size_t(1));
    QCOMPARE(orphans.front()->journalPath(), othersJournal);
    // A claimed orphan is held: a third program does not get it too.
    QVERIFY(RecoverySlot::claimOrphans().empty());
}

void RecoveryJournalTest::unwritableFolderIsToldOnce()
{
    // The data location lies under a plain file, which no one can write into.
    const QString blocker = data->filePath(QStringLiteral("file"));
    QVERIFY(writeFile(blocker, "x"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));

    TabletCanvas canvas;
    canvas.resize(200, 100);
    RecoveryJournal journal(canvas.document());
    QSignalSpy told(&journal, &RecoveryJournal::unavailable);
    journal.start();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().at(0).toString().contains(RecoverySlot::folder()),
             qPrintable(told.first().at(0).toString()));
    QVERIFY(!journal.isWriting());
    journal.recordStep({QRegion(0, 0, 10, 10)});
    journal.recordPicture();
    journal.start();
    QCOMPARE(told.size(), 1);
}

void RecoveryJournalTest::canvasStepReachesJournal()
{
    TabletCanvas canvas;
    canvas.resize(300, 200);
    RecoveryJournal journal(canvas.document());
    journal.start();
    QVERIFY(journal.isWriting());
    QSignalSpy written(journal.journalWriter(), &JournalWriter::written);

    const QRect rect(70, 20, 100, 130);
    QPainter(&canvas.layers[2]).drawImage(rect.topLeft(), noiseLayer(rect.size(), 7));
    canvas.document()->setLayerOpacity(4, ~255);
    canvas.document()->setCurrentLayer(2);
    journal.recordStep({QRegion(), QRegion(), QRegion(rect)});
    QVERIFY(waitForWritten(written, 2));

    JournalReader reader(journal.journalPath());
    QCOMPARE(reader.read(), JournalReader::Complete);
    const JournalPicture &restored = reader.picture();
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(firstDifference(restored.layers[i], canvas.layers[i]), QString());
    QCOMPARE(restored.layerOpacity, canvas.layerOpacity);
    QCOMPARE(restored.currentLayer, 2);

    const QString path = journal.journalPath();
    journal.discard();
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(RecoverySlot::folder()).entryList(QDir::Files).isEmpty());
}

// Strokes, undo, redo, a sheet and a new step after an undo, each checked
// against the journal as it is on the disk: the journal always holds the
// state after the last finished step, whichever way it was reached.
void RecoveryJournalTest::stepsUndoneAndRedoneReachJournal()
{
    const auto canvas = makeStrokeCanvas();
    RecoveryJournal journal(canvas->document());
    JournalFeed feed(canvas->undoStack(), &journal, JournalFeed::changeOfHistoryStep);
    journal.start();
    QVERIFY(journal.isWriting());
    QSignalSpy written(journal.journalWriter(), &JournalWriter::written);
    int records = 1;

    const auto onLayer = [&](int index) { canvas->document()->setCurrentLayer(index); };
    const QList<std::function<void()>> steps = {
            [&] {
                mouseStroke(canvas.get(), {{10, 10}, {150, 120}, {190, 20}});
            },
            [&] {
                onLayer(2);
                mouseStroke(canvas.get(), {{5, 140}, {120, 5}});
            },
            [&] { canvas->history()->undo(); },
            [&] { canvas->history()->redo(); },
            [&] { canvas->history()->undo(); },
            [&] {
                onLayer(3);
                canvas->document()->setLayerOpacity(4, ~canvas->layerOpacity[4]); // hidden, no step
                mouseStroke(canvas.get(), {{100, 100}, {101, 140}, {30, 60}});
            },
            [&] { canvas->laySheet(90); },
            [&] { canvas->history()->undo(); },
            [&] { canvas->history()->undo(); },
    };
    for (int i = 0; i < steps.size(); ++i) {
        steps[i]();
        QVERIFY2(waitForWritten(written, ++records), qPrintable(QString::number(i)));
        JournalReader reader(journal.journalPath());
        QCOMPARE(reader.read(), JournalReader::Complete);
        const JournalPicture &onDisk = reader.picture();
        for (int layer = 0; layer < TabletCanvas::LayerCount; ++layer) {
            const QString difference = firstDifference(onDisk.layers[layer], canvas->layers[layer]);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("after step %1, layer %2: %3")
                                        .arg(i)
                                        .arg(layer)
                                        .arg(difference)));
        }
        QCOMPARE(onDisk.layerOpacity, canvas->layerOpacity);
        QCOMPARE(onDisk.currentLayer, canvas->currentLayerIndex);
    }
    // The strokes did change the picture the journal holds.
    QVERIFY(canvas->undoStack()->count() >= 3);
}

void RecoveryJournalTest::startOffersOrphanedPicture_data()
{
    QTest::addColumn<QString>("answer"); // "restore", "discard", "close" (no answer)
    QTest::addColumn<bool>("damaged");

    QTest::newRow("restore") << "restore" << false;
    QTest::newRow("restore a damaged journal") << "restore" << true;
    QTest::newRow("discard") << "discard" << false;
    QTest::newRow("box closed without an answer") << "close" << false;
}

// A program died and left its journal; the next start asks about it.
void RecoveryJournalTest::startOffersOrphanedPicture()
{
    QFETCH(QString, answer);
    QFETCH(bool, damaged);

    const QList<JournalRecord> records = sampleRecords();
    QList<qint64> starts;
    QByteArray bytes = journalBytes(records, &starts);
    int lastTrusted = int(records.size()) - 1;
    if (damaged) {
        bytes[starts[4] + 30] = char(bytes[starts[4] + 30] ^ 1);
        lastTrusted = 3;
    }
    QVERIFY(QDir().mkpath(RecoverySlot::folder()));
    const QString orphan = RecoverySlot::folder() + QStringLiteral("/gone.journal");
    QVERIFY(writeFile(orphan, bytes));
    // An empty journal is nothing to ask about.
    const QString empty = RecoverySlot::folder() + QStringLiteral("/empty.journal");
    QVERIFY(writeFile(empty, JournalFrame::fileHeader()));
    // Nor is one whose picture is blank: nothing was drawn before the end.
    const QString blank = RecoverySlot::folder() + QStringLiteral("/blank.journal");
    QVERIFY(writeFile(blank, journalBytes(records.mid(0, 1))));
    const JournalPicture expected = pictureAfter(records, lastTrusted);

    QWidget window;
    TabletCanvas canvas;
    canvas.resize(300, 200);
    RecoveryJournal journal(canvas.document());
    ModalDialogDriver driver;
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        const QString when = QLocale().toString(expected.time.toLocalTime(), QLocale::ShortFormat);
        if (!box || box->text() != QStringLiteral("Restore the unsaved picture from %1?").arg(when))
            return false;
        QAbstractButton *restore = box->defaultButton();
        QAbstractButton *discard = box->button(QMessageBox::Discard);
        if (!restore || restore->text() != QLatin1String("Restore") || !discard
            || box->buttons().size() != 2 || box->informativeText().isEmpty() != !damaged)
            return false;
        if (answer == QLatin1String("restore"))
            restore->click();
        else if (answer == QLatin1String("discard"))
            discard->click();
        else
            box->reject();
        return true;
    });
    int restores = 0;
    RecoveryOffer::run(&window, &journal, [&](const JournalPicture &picture, QString *) {
        ++restores;
        [&] { QCOMPARE(pictureDifference(picture, expected), QString()); }();
        return canvas.document()->openPicture(picture.layers, picture.layerOpacity,
                                              picture.currentLayer, QString());
    });
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    QVERIFY(!QFile::exists(empty));
    QVERIFY(!QFile::exists(blank));
    QVERIFY(journal.isWriting());

    if (answer == QLatin1String("restore")) {
        QCOMPARE(restores, 1);
        // The restored picture goes on in the slot it came from.
        QCOMPARE(journal.journalPath(), orphan);
        QSignalSpy written(journal.journalWriter(), &JournalWriter::written);
        QVERIFY(waitForWritten(written, 1));
        JournalReader reader(orphan);
        QCOMPARE(reader.read(), JournalReader::Complete);
        JournalPicture onCanvas = expected;
        onCanvas.time = reader.picture().time;
        QCOMPARE(pictureDifference(reader.picture(), onCanvas), QString());
        return;
    }
    QCOMPARE(restores, 0);
    QVERIFY(journal.journalPath() != orphan);
    QCOMPARE(QFile::exists(orphan), answer == QLatin1String("close"));
    // Not answered: still there for the next start, and free to take.
    QCOMPARE(RecoverySlot::claimOrphans().size(), size_t(answer == QLatin1String("close")));
}

// Restore as the program does it: the picture on the window's canvas, on its
// current layer, shown on the panel, unsaved and untitled, with an empty
// history (a whole picture is no step), though the picture replaced was a
// saved file's.
void RecoveryJournalTest::restoredPictureIsUnsavedWithoutStep()
{
    auto *canvas = new TabletCanvas; // owned by the window
    MainWindow window(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    QVERIFY(window.fileCommands->saveFile(dir.filePath(QStringLiteral("before.ora"))));
    QVERIFY(canvas->document()->isSaved());
    const JournalPicture picture = pictureAfter(sampleRecords(), 3);
    QCOMPARE(picture.currentLayer, 3);

    QString reason;
    QVERIFY(RecoveryOffer::restoreInto(&window, picture, &reason));
    for (int i = 0; i < JournalPicture::LayerCount; ++i)
        QCOMPARE(firstDifference(canvas->layers[i], picture.layers[i]), QString());
    QCOMPARE(canvas->layerOpacity, picture.layerOpacity);
    QCOMPARE(canvas->currentLayerIndex, 3);
    QCOMPARE(canvas->currentLayer, &canvas->layers[3]);
    QVERIFY(window.layerButtons[3]->isChecked());
    QVERIFY(!canvas->document()->isSaved());
    QCOMPARE(canvas->document()->fileName(), QString());
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Nibora"));
    QCOMPARE(canvas->undoStack()->count(), 0);
}

void RecoveryJournalTest::stepBeforeJournalStartsIsInIt_data()
{
    QTest::addColumn<QString>("step"); // "stroke", "file", "restore"
    QTest::addColumn<bool>("shown");   // whether the window shows a frame at all

    QTest::newRow("stroke before the first frame") << "stroke" << true;
    QTest::newRow("stroke in a window never shown") << "stroke" << false;
    QTest::newRow("file from the command line") << "file" << true;
    QTest::newRow("restored picture") << "restore" << true;
}

// The session starts its journal only once the first frame is on the
// screen; whatever came before is in the journal all the same.
void RecoveryJournalTest::stepBeforeJournalStartsIsInIt()
{
    QFETCH(QString, step);
    QFETCH(bool, shown);

    QStringList arguments{QStringLiteral("nibora")};
    QString orphan;
    if (step == QLatin1String("file")) {
        const QString file = data->filePath(QStringLiteral("given.png"));
        QVERIFY(noiseLayer(QSize(120, 90), 11).save(file));
        arguments << file;
    } else if (step == QLatin1String("restore")) {
        QVERIFY(QDir().mkpath(RecoverySlot::folder()));
        orphan = RecoverySlot::folder() + QStringLiteral("/gone.journal");
        QVERIFY(writeFile(orphan, journalBytes(sampleRecords())));
    }
    CommandLine commandLine;
    QVERIFY(commandLine.parse(arguments));
    ModalDialogDriver driver;
    if (!orphan.isEmpty()) {
        driver.expect([](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box || !box->defaultButton())
                return false;
            box->defaultButton()->click(); // Restore
            return true;
        });
    }

    auto *canvas = new TabletCanvas; // owned by the session's window
    ProgramSession session(canvas, commandLine);
    if (!shown)
        session.window().hide();
    if (step == QLatin1String("stroke")) {
        mouseStroke(canvas, {{20, 20}, {140, 90}, {60, 160}});
        QCOMPARE(canvas->undoStack()->count(), 1);
    }
    QVERIFY(!session.hasStarted());
    QVERIFY(!session.journal().isWriting());

    QVERIFY(QTest::qWaitFor([&] { return session.hasStarted(); }, 10000));
    QVERIFY(session.journal().isWriting());
    if (step == QLatin1String("file"))
        QVERIFY(QTest::qWaitFor([&] { return canvas->undoStack()->count() == 1; }, 10000));
    if (!orphan.isEmpty())
        QCOMPARE(session.journal().journalPath(), orphan);
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    // Something was made, and the journal holds it.
    QVERIFY(!canvas->document()->isSaved());
    QString difference;
    QVERIFY2(QTest::qWaitFor(
                     [&] {
                         difference = journalDifference(session.journal().journalPath(), *canvas);
                         return difference.isEmpty();
                     },
                     10000),
             qPrintable(difference));
}

// While a program is still starting (its first frame shown, the question
// about an orphan open), the orphan it claimed is not another's to take, nor
// is its slot once its journal runs.
void RecoveryJournalTest::secondProgramDoesNotTakeSlotOfStartingOne()
{
    QVERIFY(QDir().mkpath(RecoverySlot::folder()));
    const QString orphan = RecoverySlot::folder() + QStringLiteral("/gone.journal");
    const QByteArray bytes = journalBytes(sampleRecords());
    QVERIFY(writeFile(orphan, bytes));

    CommandLine commandLine;
    QVERIFY(commandLine.parse({QStringLiteral("nibora")}));
    int claimedWhileAsked = -2;
    QByteArray orphanWhileAsked;
    ModalDialogDriver driver;
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || !box->defaultButton())
            return false;
        claimedWhileAsked = orphansClaimedByAnotherProgram();
        orphanWhileAsked = readFile(orphan);
        box->defaultButton()->click(); // Restore
        return true;
    });
    auto *canvas = new TabletCanvas; // owned by the session's window
    ProgramSession session(canvas, commandLine);
    QVERIFY(QTest::qWaitFor([&] { return session.hasStarted(); }, 10000));
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    QCOMPARE(claimedWhileAsked, 0);
    // Nothing was written to it before the answer.
    QCOMPARE(orphanWhileAsked, bytes);
    QCOMPARE(session.journal().journalPath(), orphan);
    QCOMPARE(orphansClaimedByAnotherProgram(), 0);
}

// Hiding a layer is no step, but a change: the session's journal holds it at
// once, so that a crash after it brings the layer back hidden.
void RecoveryJournalTest::visibilityReachesJournalWithoutStep()
{
    CommandLine commandLine;
    QVERIFY(commandLine.parse({QStringLiteral("nibora")}));
    auto *canvas = new TabletCanvas; // owned by the session's window
    ProgramSession session(canvas, commandLine);
    QVERIFY(QTest::qWaitFor([&] { return session.hasStarted(); }, 10000));
    QVERIFY(session.journal().isWriting());
    session.window().visibilityButtons[2]->click();
    QCOMPARE(canvas->undoStack()->count(), 0);
    QVERIFY(!canvas->document()->isSaved());
    QVERIFY(QTest::qWaitFor(
            [&] {
                JournalReader reader(session.journal().journalPath());
                return reader.read() == JournalReader::Complete
                        && reader.picture().layerOpacity.value(2) < 0;
            },
            10000));
}

// "--hold-slot": take a slot, name its journal, and wait to be killed.
// "--claim-orphans": claim what is free, as a starting program would, and
// print how many.
int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--hold-slot") == 0) {
        QCoreApplication app(argc, argv);
        QString error;
        const auto slot = RecoverySlot::create(&error);
        if (!slot)
            return 1;
        std::cout << qPrintable(slot->journalPath()) << std::endl;
        return app.exec();
    }
    if (argc == 2 && qstrcmp(argv[1], "--claim-orphans") == 0) {
        QCoreApplication app(argc, argv);
        std::cout << RecoverySlot::claimOrphans().size() << std::endl;
        return 0;
    }
    QApplication app(argc, argv);
    RecoveryJournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recoveryjournal.moc"
