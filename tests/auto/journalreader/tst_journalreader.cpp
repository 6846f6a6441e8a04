// The recovery journal against files it did not write and pictures at the
// layers' limits: only a regular file is read; every size a record claims is
// judged against the layers' bounds and the memory limit before anything is
// allocated, and an allocation that fails is "not enough memory", not a
// crash; pictures as wide or as tall as the layers take come back after a
// kill; a record that cannot be written fails the writer; and a journal that
// cannot be restored is named with its reason and kept.

#include "addressspace.h"
#include "canvas/tabletcanvas.h"
#include "filebytes.h"
#include "imagediff.h"
#include "journal/journalfeed.h"
#include "journal/journalframe.h"
#include "journal/journalreader.h"
#include "journal/journalrecord.h"
#include "journal/journalwriter.h"
#include "journal/recoveryjournal.h"
#include "journal/recoveryslot.h"
#include "modaldialogdriver.h"
#include "privatedatahome.h"
#include "raster/rasterconstants.h"
#include "raster/zeroedimage.h"
#include "ui/recoveryoffer.h"

#include <QDataStream>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>
#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// A record with these layer sizes, opacities all 255, layer 0 current.
JournalRecord recordOf(JournalRecord::Kind kind, const QList<QSize> &sizes)
{
    JournalRecord record;
    record.kind = kind;
    record.time = 1'700'000'000'000;
    record.layerOpacity = QList<qint32>(JournalPicture::LayerCount, 255);
    record.layerSizes = sizes;
    return record;
}

QByteArray journalOf(const QList<JournalRecord> &records)
{
    QByteArray bytes = JournalFrame::fileHeader();
    for (const JournalRecord &record : records)
        bytes += JournalFrame::frame(record.encode());
    return bytes;
}

// A picture of opaque colours that change along both sides, so that a row or
// column in the wrong place shows; PNG keeps it small.
// Rows between every rowStep-th are white, so that a large one stays quick to
// write and to compress.
QImage patternImage(const QSize &size, int rowStep = 1)
{
    QImage image(size, Raster::LayerFormat);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); y += rowStep) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x & 255, y & 255, ((x >> 8) ^ (y >> 8)) & 255);
    }
    return image;
}

// A small journal whose start claims five layers of 16384 x 16384 pixels:
// 6 GiB with the stroke mask, more than any budget allows.
QByteArray hugeClaimedJournal()
{
    return journalOf({recordOf(JournalRecord::Snapshot, QList<QSize>(5, QSize(16384, 16384)))});
}

// A blank start of 8 x 6, then a step whose frame is damaged.
QByteArray damagedFirstStepJournal()
{
    const QList<QSize> sizes(5, QSize(8, 6));
    JournalRecord step = recordOf(JournalRecord::Step, sizes);
    QImage red(3, 2, Raster::LayerFormat);
    red.fill(Qt::red);
    step.patches.append({1, QPoint(2, 2), red});
    QByteArray bytes = journalOf({recordOf(JournalRecord::Snapshot, sizes), step});
    bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x11);
    return bytes;
}

// A journal of one blank start whose layers are all of size, made by hand:
// the writer makes no record of a size beyond the layers' bounds.
QByteArray handMadeJournal(const QSize &size)
{
    QByteArray plain;
    QDataStream out(&plain, QIODevice::WriteOnly);
    out << quint8(JournalRecord::Snapshot) << qint64(1'700'000'000'000) << qint32(0);
    for (int i = 0; i < JournalPicture::LayerCount; ++i)
        out << qint32(255) << qint32(size.width()) << qint32(size.height());
    out << quint32(0);
    return JournalFrame::fileHeader() + JournalFrame::frame(qCompress(plain, 1));
}

qint64 peakResidentBytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

class JournalReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void hugeClaimedSizesAllocateNothing_data();
    void hugeClaimedSizesAllocateNothing();
    void journalThatIsNoRegularFileIsRefused_data();
    void journalThatIsNoRegularFileIsRefused();
    void nullPatchImageIsNotEnoughMemory();
    void wideAndTallPicturesComeBackAfterKill_data();
    void wideAndTallPicturesComeBackAfterKill();
    void recordThatCannotBeWrittenFailsWriter();
    void unrestorableJournalIsNamedAndKept_data();
    void unrestorableJournalIsNamedAndKept();

private:
    std::unique_ptr<QTemporaryDir> data;
};

// Every test gets a data location of its own, never the user's.
void JournalReaderTest::init()
{
    data = privateDataHome();
    QVERIFY(data);
}

void JournalReaderTest::hugeClaimedSizesAllocateNothing_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<qint64>("limit"); // the reader's memory limit; 0: the default
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("peakGrowth"); // less than this the peak may grow

    // First: the peak memory of the process is still low here.
    QTest::newRow("five 16384 x 16384 layers in a small journal")
            << hugeClaimedJournal() << qint64(0) << int(JournalReader::NoMemory)
            << "there is not enough memory for it: the picture needs 6144 MiB" << 32 * MiB;

    const QList<QSize> sizes(5, QSize(4000, 4000));
    JournalRecord step = recordOf(JournalRecord::Step, sizes);
    step.patches.append(
            {2, QPoint(0, 1), ZeroedImage::create(QSize(4000, 3999), Raster::LayerFormat)});
    // 384 MiB of layers and mask, and a 61 MiB patch beside them.
    QTest::newRow("a patch beyond the limit")
            << journalOf({recordOf(JournalRecord::Snapshot, sizes), step}) << 400 * MiB
            << int(JournalReader::NoMemory) << "the picture needs 428 MiB" << 32 * MiB;

    JournalRecord twice = recordOf(JournalRecord::Step, sizes);
    const QImage whole = ZeroedImage::create(QSize(4000, 4000), Raster::LayerFormat);
    twice.patches.append({2, QPoint(0, 0), whole});
    twice.patches.append({2, QPoint(0, 0), whole});
    // A whole layer becomes the layer, once; the second is memory beside it.
    // The first (61 MiB) is read before the second is refused.
    QTest::newRow("a whole layer twice in one record")
            << journalOf({recordOf(JournalRecord::Snapshot, sizes), twice}) << 400 * MiB
            << int(JournalReader::NoMemory) << "the picture needs 428 MiB" << 93 * MiB;
    QTest::newRow("a layer one pixel beyond the largest side")
            << handMadeJournal(QSize(Raster::MaxSide + 1, 1)) << qint64(0)
            << int(JournalReader::Unusable) << "it is damaged at record 1" << 32 * MiB;
    QTest::newRow("a layer at the largest side")
            << handMadeJournal(QSize(Raster::MaxSide, 1)) << qint64(0)
            << int(JournalReader::Complete) << QString() << 32 * MiB;
}

void JournalReaderTest::hugeClaimedSizesAllocateNothing()
{
    QFETCH(QByteArray, journal);
    QFETCH(qint64, limit);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(qint64, peakGrowth);

    const QString path = data->filePath(QStringLiteral("j.journal"));
    QVERIFY(writeFile(path, journal));
    const qint64 peakBefore = peakResidentBytes();
    JournalReader reader(path);
    if (limit > 0)
        reader.setMemoryLimit(limit);
    QCOMPARE(int(reader.read()), status);
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
    if (status == JournalReader::NoMemory) {
        QVERIFY(reader.picture().isNull());
        QCOMPARE(reader.recordCount(), 0);
    }
    // Refused before allocating: the peak grew by a record's buffers at most.
    QVERIFY2(peakResidentBytes() - peakBefore < peakGrowth,
             qPrintable(QStringLiteral("peak grew by %1 MiB")
                                .arg((peakResidentBytes() - peakBefore) / MiB)));
}

void JournalReaderTest::journalThatIsNoRegularFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("link to /dev/zero") << "zero link"
                                       << "it is a symbolic link, not a file";
    QTest::newRow("link to a sound journal") << "journal link"
                                             << "it is a symbolic link, not a file";
    QTest::newRow("named pipe") << "fifo"
                                << "it is not a regular file";
    QTest::newRow("folder") << "folder"
                            << "it is not a regular file";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("larger than any journal")
            << "sparse"
            << "it is 17 GiB, far more than a recovery journal holds";
    QTest::newRow("not a journal") << "text"
                                   << "it is not a recovery journal";
}

// Each is refused at once: /dev/zero was read forever, a pipe without a
// writer would block the start, and a file of many GiB takes long to read.
void JournalReaderTest::journalThatIsNoRegularFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = data->filePath(QStringLiteral("j.journal"));
    const QByteArray target = QFile::encodeName(path);
    if (kind == QLatin1String("zero link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("journal link")) {
        const QString sound = data->filePath(QStringLiteral("sound.journal"));
        QVERIFY(writeFile(sound, handMadeJournal(QSize(8, 8))));
        QVERIFY(QFile::link(sound, path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(target.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(path, "Not a journal at all, only some text.\n"));
    } else if (kind == QLatin1String("sparse")) {
        // A journal's start, then a hole: nothing on the disk, 17 GiB to read.
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.write(JournalFrame::fileHeader()) == JournalFrame::fileHeader().size());
        QVERIFY(sparse.resize(qint64(17) << 30));
    }
    JournalReader reader(path);
    QCOMPARE(reader.read(), JournalReader::Unusable);
    QVERIFY2(reader.errorString().contains(reason), qPrintable(reader.errorString()));
    QVERIFY(reader.picture().isNull());
}

// Under an address-space limit, the memory for a patch cannot be had: the
// image comes out null, and the reader says so instead of writing into it.
void JournalReaderTest::nullPatchImageIsNotEnoughMemory()
{
    if (underAddressSanitizer())
        QSKIP("AddressSanitizer reserves more address space than any limit leaves");
    // Layer 1 is 1000 x 100000 (381 MiB, mapped lazily), the others one
    // pixel; the step brings a patch of nearly all of it.
    QList<QSize> sizes(5, QSize(1, 1));
    sizes[1] = QSize(1000, 100000);
    JournalRecord step = recordOf(JournalRecord::Step, sizes);
    step.patches.append(
            {1, QPoint(1, 0), ZeroedImage::create(QSize(999, 100000), Raster::LayerFormat)});
    const QString path = data->filePath(QStringLiteral("j.journal"));
    QVERIFY(writeFile(path, journalOf({recordOf(JournalRecord::Snapshot, sizes), step})));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--read-under-limit"), path, QStringLiteral("600")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    QVERIFY2(output.startsWith(QString::number(int(JournalReader::NoMemory)) + QLatin1Char(' ')),
             qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("not enough memory")), qPrintable(output));
}

void JournalReaderTest::wideAndTallPicturesComeBackAfterKill_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rowStep");
    QTest::newRow("33000 x 8") << QSize(33000, 8) << 1;
    QTest::newRow("16 x 1000000") << QSize(16, 1000000) << 1;
    QTest::newRow("40000 x 3000") << QSize(40000, 3000) << 61;
}

// A program loads the image into a layer and is killed once the journal
// has it; the next start reads it back whole. Both were lost: the journal's
// own bounds (32767 a side) refused the record it had written, and a whole
// layer went in as its top-left 32768 x 32768 only. A layer of 40000 x 3000
// (458 MiB) was deleted without a word.
void JournalReaderTest::wideAndTallPicturesComeBackAfterKill()
{
    QFETCH(QSize, size);
    QFETCH(int, rowStep);
    const QImage image = patternImage(size, rowStep);
    const QString file = data->filePath(QStringLiteral("picture.png"));
    QVERIFY(image.save(file));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-picture"), file});
    QVERIFY(child.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&] { return child.canReadLine(); }, 60000),
             qPrintable(child.readAllStandardError()));
    const QStringList told
            = QString::fromLocal8Bit(child.readLine().trimmed()).split(QLatin1Char(' '));
    QCOMPARE(told.size(), 2);
    const QString journal = told[1];
    child.kill(); // SIGKILL: nothing is finished or closed
    QVERIFY(child.waitForFinished());

    JournalReader reader(journal);
    QCOMPARE(reader.read(), JournalReader::Complete);
    const JournalPicture &picture = reader.picture();
    const int layer = told[0].toInt();
    QCOMPARE(picture.currentLayer, layer);
    QCOMPARE(picture.layers[layer].size(), size);
    QCOMPARE(firstDifference(picture.layers[layer], image), QString());
}

// A record that the journal could not read back is refused when it is
// written, and reported; it never counts as written.
void JournalReaderTest::recordThatCannotBeWrittenFailsWriter()
{
    const QString path = data->filePath(QStringLiteral("j.journal"));
    JournalWriter writer(path);
    QSignalSpy written(&writer, &JournalWriter::written);
    QSignalSpy failed(&writer, &JournalWriter::failed);
    const QList<QSize> sizes(5, QSize(64, 32));
    writer.append(recordOf(JournalRecord::Snapshot, sizes));
    QVERIFY(QTest::qWaitFor([&] { return !written.isEmpty(); }, 10000));

    JournalRecord beyond = recordOf(JournalRecord::Step, sizes);
    beyond.layerSizes[3] = QSize(Raster::MaxSide + 1, 1);
    writer.append(beyond);
    QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    writer.finish();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.last().at(0).toInt(), 1);
    const QString reason = failed.first().at(0).toString();
    QVERIFY2(reason.contains(QStringLiteral("%1 x 1").arg(Raster::MaxSide + 1)), qPrintable(reason));

    // What is on the disk is the journal up to the last record written.
    JournalReader reader(path);
    QCOMPARE(reader.read(), JournalReader::Complete);
    QCOMPARE(reader.recordCount(), 1);
}

void JournalReaderTest::unrestorableJournalIsNamedAndKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("discard"); // the answer to the message

    QTest::newRow("unreadable") << "text"
                                << "it is not a recovery journal" << false;
    QTest::newRow("unreadable, discarded") << "text"
                                           << "it is not a recovery journal" << true;
    QTest::newRow("link to /dev/zero") << "zero link"
                                       << "it is a symbolic link" << false;
    QTest::newRow("damaged first step")
            << "damaged first step"
            << "it is damaged at record 2, and nothing was drawn before it" << false;
    QTest::newRow("does not fit in memory") << "huge"
                                            << "not enough memory" << false;
    QTest::newRow("restore that cannot be done") << "restore fails"
                                                 << "not enough memory" << false;
}

// None of these was said before: the journal was deleted without a word, or
// a blank picture shown and the journal overwritten.
void JournalReaderTest::unrestorableJournalIsNamedAndKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, discard);

    QVERIFY(QDir().mkpath(RecoverySlot::folder()));
    const QString orphan = RecoverySlot::folder() + QStringLiteral("/gone.journal");
    QByteArray bytes;
    if (kind == QLatin1String("zero link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), orphan));
    } else {
        if (kind == QLatin1String("text")) {
            bytes = "Not a journal at all.\n";
        } else if (kind == QLatin1String("damaged first step")) {
            bytes = damagedFirstStepJournal();
        } else if (kind == QLatin1String("huge")) {
            bytes = hugeClaimedJournal();
        } else {
            JournalRecord drawn = recordOf(JournalRecord::Snapshot, QList<QSize>(5, QSize(8, 6)));
            QImage red(3, 2, Raster::LayerFormat);
            red.fill(Qt::red);
            drawn.patches.append({2, QPoint(1, 1), red});
            bytes = journalOf({drawn});
        }
        QVERIFY(writeFile(orphan, bytes));
    }

    QWidget window;
    TabletCanvas canvas;
    canvas.resize(64, 32);
    RecoveryJournal journal(canvas.document());
    ModalDialogDriver driver;
    if (kind == QLatin1String("restore fails")) {
        driver.expect([](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box || !box->defaultButton())
                return false;
            box->defaultButton()->click(); // Restore
            return true;
        });
    }
    QString shown;
    driver.expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box
            || box->text()
                    != QLatin1String("An unsaved picture was left behind, but it "
                                     "cannot be restored."))
            return false;
        shown = box->informativeText();
        box->button(discard ? QMessageBox::Discard : QMessageBox::Ok)->click();
        return true;
    });
    int restores = 0;
    RecoveryOffer::run(&window, &journal, [&](const JournalPicture &, QString *why) {
        ++restores;
        *why = QStringLiteral("there is not enough memory for it");
        return false;
    });
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
    QVERIFY(driver.allHandled());
    QCOMPARE(restores, kind == QLatin1String("restore fails") ? 1 : 0);
    QVERIFY2(shown.contains(QDir::toNativeSeparators(orphan)), qPrintable(shown));
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    // Journalling goes on in a slot of its own.
    QVERIFY(journal.isWriting());
    QVERIFY(journal.journalPath() != orphan);
    if (discard) {
        QVERIFY(!QFileInfo(orphan).exists());
        return;
    }
    QVERIFY(QFileInfo(orphan).isSymLink() || QFileInfo(orphan).exists());
    if (!bytes.isEmpty())
        QCOMPARE(readFile(orphan), bytes);
    // And free to be offered at the next start.
    journal.discard();
    QCOMPARE(RecoverySlot::claimOrphans().size(), size_t(1));
}

namespace {

// "--hold-picture FILE": a program's canvas and journal; it loads FILE into
// its current layer, prints the layer and the journal's path once both
// records are on the disk, and runs until it is killed.
int holdPicture(int argc, char **argv)
{
    QApplication app(argc, argv);
    TabletCanvas canvas;
    canvas.resize(64, 32);
    RecoveryJournal journal(canvas.document());
    JournalFeed feed(canvas.undoStack(), &journal, JournalFeed::changeOfHistoryStep);
    journal.start();
    if (!journal.isWriting())
        return 2;
    QObject::connect(journal.journalWriter(), &JournalWriter::written, &app, [&](int count) {
        if (count == 2)
            std::cout << canvas.currentLayerIndex << ' ' << qPrintable(journal.journalPath())
                      << std::endl;
    });
    QObject::connect(journal.journalWriter(), &JournalWriter::failed, &app,
                     [](const QString &reason) {
                         std::cerr << qPrintable(reason) << std::endl;
                         QCoreApplication::exit(3);
                     });
    if (!canvas.loadImage(QString::fromLocal8Bit(argv[2])))
        return 4;
    return app.exec();
}

// "--read-under-limit FILE MB": reads FILE with MB of address space more
// than is in use now, no other memory limit; prints the status and reason.
// "--read FILE MB" reads it as a start does, for measuring.
int readUnderLimit(char **argv)
{
    const bool limited = qstrcmp(argv[1], "--read-under-limit") == 0;
    if (limited && !limitAddressSpace(atoll(argv[3])))
        return 3;
    JournalReader reader(QString::fromLocal8Bit(argv[2]));
    if (limited)
        reader.setMemoryLimit(std::numeric_limits<qint64>::max());
    const int status = reader.read();
    std::cout << status << ' ' << qPrintable(reader.errorString()) << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-picture") == 0)
        return holdPicture(argc, argv);
    if (argc == 4
        && (qstrcmp(argv[1], "--read-under-limit") == 0 || qstrcmp(argv[1], "--read") == 0))
        return readUnderLimit(argv);
    QApplication app(argc, argv);
    JournalReaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalreader.moc"
