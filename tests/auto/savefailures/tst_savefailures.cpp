// Saves that cannot be completed: a full disk, a file size limit, a Cancel,
// a write-protected file, another user's file, a process that cannot start
// threads. Each fails with the real reason and costs nothing: the old file
// stays as it was, no staging file stays behind, the window keeps its
// unsaved mark, `--export` exits non-zero. Full disks are made on the real
// write path, by RLIMIT_FSIZE (the kernel cuts a write short at the limit,
// then refuses the next one with EFBIG) or by putting a write call in place
// of ::write that stops short and then fails with ENOSPC, as a full file
// system does.

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "io/backgroundsave.h"
#include "io/filesavetarget.h"
#include "io/layeredpicture.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"
#include "io/picturefile.h"
#include "ui/closeprompt.h"
#include "ui/filecommands.h"
#include "ui/mainwindow.h"

#include "dialoganswers.h"
#include "filebytes.h"
#include "imagediff.h"
#include "modaldialogdriver.h"
#include "noiselayer.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A full file system: the write call takes this many bytes more, then fails
// with ENOSPC.
std::atomic<qint64> bytesBeforeFull{0};

ssize_t writeUntilFull(int fd, const void *data, size_t size)
{
    const qint64 room = bytesBeforeFull.load();
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, size_t(qMin<qint64>(qint64(size), room)));
    if (written > 0)
        bytesBeforeFull -= written;
    return written;
}

// A disk that takes its time: each write waits until the test lets it go.
QSemaphore writesAllowed;

ssize_t writeWhenAllowed(int fd, const void *data, size_t size)
{
    if (!writesAllowed.tryAcquire(1, 10000))
        return -1;
    writesAllowed.release();
    return ::write(fd, data, size);
}

// The process's file size limit, for as long as this lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit limited = saved;
        limited.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    bool ok = false;

private:
    struct rlimit saved = {};
};

// Threads started from now on ask for a stack larger than the address space,
// so that none can be started, for as long as this lives.
class NoNewThreads
{
public:
    NoNewThreads()
    {
        pthread_getattr_default_np(&saved);
        pthread_attr_t huge;
        pthread_getattr_default_np(&huge);
        pthread_attr_setstacksize(&huge, size_t(1) << 50);
        ok = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads()
    {
        pthread_setattr_default_np(&saved);
        pthread_attr_destroy(&saved);
    }
    bool ok = false;

private:
    pthread_attr_t saved;
};

QString systemReason(int cause)
{
    return QString::fromLocal8Bit(strerror(cause));
}

} // namespace

class SaveFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void truncatedOraCommittedOverGoodOne_data();
    void truncatedOraCommittedOverGoodOne();
    void newPngOnFullDiskSaidUnknownError_data();
    void newPngOnFullDiskSaidUnknownError();
    void windowMarkedSavedAfterFailedSave();
    void exportExitedZeroOnFullDisk_data();
    void exportExitedZeroOnFullDisk();
    void cancelledSaveLeavesFileAsItWas_data();
    void cancelledSaveLeavesFileAsItWas();
    void writeProtectedFileReplacedWithoutAsking_data();
    void writeProtectedFileReplacedWithoutAsking();
    void otherUsersFileReplaced();
    void saveWithoutThreadsEndedProgram();

private:
    QString path(const QString &name) const { return workDir->filePath(name); }
    QStringList folderContent() const
    {
        return QDir(workDir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    LayeredPicture noisePicture(const QSize &size) const;
    void paintSheet();

    std::unique_ptr<MainWindow> window;
    TabletCanvas *canvas = nullptr;
    ModalDialogDriver driver;
    std::unique_ptr<QTemporaryDir> workDir;
};

void SaveFailuresTest::initTestCase()
{
    // A write past the file size limit then fails with EFBIG instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void SaveFailuresTest::init()
{
    driver.reset();
    canvas = new TabletCanvas; // owned by the window
    window = std::make_unique<MainWindow>(canvas);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
}

void SaveFailuresTest::cleanup()
{
    FileSaveTarget::setWriteCall(nullptr);
    writesAllowed.acquire(writesAllowed.available());
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join('\n')));
    QVERIFY2(driver.allHandled(), "a dialog expected did not appear");
    window.reset();
}

LayeredPicture SaveFailuresTest::noisePicture(const QSize &size) const
{
    LayeredPicture picture;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        picture.layers.append({noiseLayer(size, 70 + i), true});
    return picture;
}

// A translucent sheet over the current layer, as one step: the picture is
// unsaved, in an OpenRaster file and in a single image alike.
void SaveFailuresTest::paintSheet()
{
    canvas->laySheet(128);
}

void SaveFailuresTest::truncatedOraCommittedOverGoodOne_data()
{
    QTest::addColumn<bool>("sizeLimit"); // else a full disk
    QTest::addColumn<QString>("name");
    QTest::newRow("full disk, .ora") << false << "picture.ora";
    QTest::newRow("file size limit, .ora") << true << "picture.ora";
    QTest::newRow("full disk, flattened .png") << false << "picture.png";
    QTest::newRow("file size limit, flattened .jpg") << true << "picture.jpg";
}

// The writer took the short count of the first write as all of it and
// committed the cut file over the good one.
void SaveFailuresTest::truncatedOraCommittedOverGoodOne()
{
    QFETCH(bool, sizeLimit);
    QFETCH(QString, name);
    const QString fileName = path(name);
    QString error;
    QVERIFY2(PictureFile::write(noisePicture(QSize(16, 16)), fileName, &error), qPrintable(error));
    const QByteArray good = readFile(fileName);
    QVERIFY(good.size() > 0 && good.size() < 32 * 1024);

    const LayeredPicture larger = noisePicture(QSize(400, 300));
    bool written = false;
    if (sizeLimit) {
        const FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.ok);
        written = PictureFile::write(larger, fileName, &error);
    } else {
        bytesBeforeFull = 40000;
        FileSaveTarget::setWriteCall(writeUntilFull);
        written = PictureFile::write(larger, fileName, &error);
    }

    QVERIFY(!written);
    const QString reason = systemReason(sizeLimit ? EFBIG : ENOSPC);
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(readFile(fileName), good);
    QCOMPARE(folderContent(), QStringList{name}); // no staging file left
}

void SaveFailuresTest::newPngOnFullDiskSaidUnknownError_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fromCanvas"); // the current layer, else the picture flattened
    QTest::newRow("current layer, .png") << "layer.png" << true;
    QTest::newRow("current layer, no suffix") << "layer" << true;
    QTest::newRow("flattened, .png") << "flat.png" << false;
    QTest::newRow("flattened, .bmp") << "flat.bmp" << false;
}

void SaveFailuresTest::newPngOnFullDiskSaidUnknownError()
{
    QFETCH(QString, name);
    QFETCH(bool, fromCanvas);
    paintSheet();
    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    bytesBeforeFull = 1000;
    FileSaveTarget::setWriteCall(writeUntilFull);

    const bool saved = fromCanvas ? window->fileCommands->saveFile(path(name))
                                  : window->fileCommands->exportFile(path(name));

    QVERIFY(!saved);
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Error Saving Picture"));
    QVERIFY2(box.informativeText.contains(systemReason(ENOSPC)), qPrintable(box.informativeText));
    QVERIFY2(!box.informativeText.contains("Unknown error"), qPrintable(box.informativeText));
    QCOMPARE(folderContent(), QStringList());
}

// The title lost its modified mark, closing asked nothing and the journal
// went, though the file held a cut picture.
void SaveFailuresTest::windowMarkedSavedAfterFailedSave()
{
    const QString name = QStringLiteral("work.ora");
    QVERIFY(window->fileCommands->saveFile(path(name)));
    QVERIFY(canvas->document()->isSaved());
    const QByteArray good = readFile(path(name));
    paintSheet();
    QVERIFY(!canvas->document()->isSaved());
    QVERIFY(window->isWindowModified());

    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    bytesBeforeFull = 100;
    FileSaveTarget::setWriteCall(writeUntilFull);
    QVERIFY(!window->fileCommands->saveFile(path(name)));

    QVERIFY2(box.informativeText.contains(systemReason(ENOSPC)), qPrintable(box.informativeText));
    QVERIFY(!canvas->document()->isSaved());
    QVERIFY(window->isWindowModified());
    QCOMPARE(readFile(path(name)), good);

    // Closing asks; its Save fails the same way, and the window stays, the
    // journal with it.
    BoxSeen failure;
    driver.expect([](QDialog *dialog) {
        auto *question = qobject_cast<QMessageBox *>(dialog);
        if (!question || !question->button(QMessageBox::Save))
            return false;
        question->button(QMessageBox::Save)->click();
        return true;
    });
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &failure); });
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY2(failure.informativeText.contains(systemReason(ENOSPC)),
             qPrintable(failure.informativeText));
    QVERIFY(!window->closePrompt->endedCleanly());

    // Once the disk has room again, the same save goes through.
    FileSaveTarget::setWriteCall(nullptr);
    QVERIFY(window->fileCommands->saveFile(path(name)));
    QVERIFY(canvas->document()->isSaved());
}

void SaveFailuresTest::exportExitedZeroOnFullDisk_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("existing");
    QTest::newRow(".ora over a good one") << "out.ora" << true;
    QTest::newRow("new .png") << "out.png" << false;
}

// The real program, its file size limit set as `ulimit -f` sets it; before,
// the cut file was committed and the program exited 0.
void SaveFailuresTest::exportExitedZeroOnFullDisk()
{
    QFETCH(QString, output);
    QFETCH(bool, existing);
    OpenRasterWriter writer;
    QVERIFY(writer.write(noisePicture(QSize(400, 300)), path("in.ora")));
    QByteArray good;
    if (existing) {
        QVERIFY(writer.write(noisePicture(QSize(8, 8)), path(output)));
        good = readFile(path(output));
    }

    QProcess process;
    process.setChildProcessModifier([] {
        // As the shell leaves it: SIGXFSZ ends the process, unless it
        // ignores the signal itself.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(NIBORA_BINARY),
                  {QStringLiteral("--export"), path(output), path("in.ora")});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(errors.contains(systemReason(EFBIG).toLocal8Bit()), errors.constData());
    QVERIFY2(errors.startsWith("nibora: " + QFile::encodeName(path(output))), errors.constData());
    QStringList expected{"in.ora"};
    if (existing) {
        QCOMPARE(readFile(path(output)), good);
        expected << output;
    }
    expected.sort();
    QCOMPARE(folderContent(), expected);
}

void SaveFailuresTest::cancelledSaveLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exporting");
    QTest::newRow("save .ora") << "work.ora" << false;
    QTest::newRow("save single image") << "work.png" << false;
    QTest::newRow("export") << "work.png" << true;
}

// A Cancel in the progress dialog stops the save before its file is
// written; the old file stays, and no message follows what the user asked.
void SaveFailuresTest::cancelledSaveLeavesFileAsItWas()
{
    QFETCH(QString, name);
    QFETCH(bool, exporting);
    const QString fileName = path(name);
    QVERIFY(exporting ? window->fileCommands->exportFile(fileName)
                      : window->fileCommands->saveFile(fileName));
    const QByteArray good = readFile(fileName);
    paintSheet();

    canvas->backgroundSave()->setProgressDelay(0);
    FileSaveTarget::setWriteCall(writeWhenAllowed);
    QString title;
    driver.expect([&](QDialog *dialog) {
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        auto *cancel = dialog->findChild<QPushButton *>();
        if (!progress || !cancel)
            return false;
        title = dialog->windowTitle();
        cancel->click();
        writesAllowed.release();
        return true;
    });
    const bool saved = exporting ? window->fileCommands->exportFile(fileName)
                                 : window->fileCommands->saveFile(fileName);

    QVERIFY(!saved);
    QVERIFY(canvas->backgroundSave()->wasCancelled());
    QCOMPARE(title,
             exporting ? QStringLiteral("Exporting Picture") : QStringLiteral("Saving Picture"));
    QCOMPARE(readFile(fileName), good);
    QCOMPARE(folderContent(), QStringList{name});
    QVERIFY(!canvas->document()->isSaved());
}

void SaveFailuresTest::writeProtectedFileReplacedWithoutAsking_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("replace");
    QTest::newRow(".ora, kept") << "locked.ora" << false;
    QTest::newRow(".ora, replaced") << "locked.ora" << true;
    QTest::newRow("single image, kept") << "locked.png" << false;
    QTest::newRow("single image, replaced") << "locked.png" << true;
}

// Checked by mode, so that root too is asked: the system would let it
// write anything.
void SaveFailuresTest::writeProtectedFileReplacedWithoutAsking()
{
    QFETCH(QString, name);
    QFETCH(bool, replace);
    const QString fileName = path(name);
    QString error;
    QVERIFY(PictureFile::write(noisePicture(QSize(8, 8)), fileName, &error));
    QCOMPARE(chmod(QFile::encodeName(fileName).constData(), 0444), 0);
    const QByteArray old = readFile(fileName);
    paintSheet();

    // Without anyone to ask (an export from the command line): refused.
    QVERIFY(!PictureFile::write(noisePicture(QSize(20, 20)), fileName, &error));
    QVERIFY2(error.contains("write-protected"), qPrintable(error));
    QCOMPARE(readFile(fileName), old);

    BoxSeen box;
    driver.expect([&](QDialog *dialog) {
        auto *question = qobject_cast<QMessageBox *>(dialog);
        if (!question)
            return false;
        box.seen = true;
        box.title = question->windowTitle();
        box.text = question->text();
        for (QAbstractButton *button : question->buttons()) {
            if ((question->buttonRole(button) == QMessageBox::DestructiveRole) == replace) {
                button->click();
                return true;
            }
        }
        return false;
    });
    QCOMPARE(window->fileCommands->saveFile(fileName), replace);

    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Write-Protected File"));
    QVERIFY2(box.text.contains(name), qPrintable(box.text));
    struct stat status = {};
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0444);
    if (replace) {
        OpenRasterReader reader;
        const QSize saved = name.endsWith(".ora") && reader.read(fileName)
                ? reader.picture().size()
                : QImageReader(fileName).size();
        QCOMPARE(saved, canvas->currentLayer->size());
    } else {
        QCOMPARE(readFile(fileName), old);
    }
    // Only an OpenRaster file holds the whole picture.
    QCOMPARE(canvas->document()->isSaved(), replace && name.endsWith(".ora"));
}

// A file of another owner in the user's folder: the rename would take it
// from its owner. Refused, saying whose it is.
void SaveFailuresTest::otherUsersFileReplaced()
{
    if (geteuid() != 0)
        QSKIP("only root can give a file to another user");
    const QString fileName = path("theirs.ora");
    QString error;
    QVERIFY(PictureFile::write(noisePicture(QSize(8, 8)), fileName, &error));
    const uid_t other = 4242;
    QCOMPARE(chown(QFile::encodeName(fileName).constData(), other, gid_t(-1)), 0);
    QCOMPARE(chmod(QFile::encodeName(fileName).constData(), 0666), 0);
    const QByteArray old = readFile(fileName);
    paintSheet();

    BoxSeen box;
    driver.expect([&](QDialog *dialog) { return readAndConfirm(dialog, &box); });
    QVERIFY(!window->fileCommands->saveFile(fileName));

    QVERIFY2(box.informativeText.contains("belongs to another user (4242)"),
             qPrintable(box.informativeText));
    QCOMPARE(readFile(fileName), old);
    struct stat status = {};
    QCOMPARE(stat(QFile::encodeName(fileName).constData(), &status), 0);
    QCOMPARE(status.st_uid, other);
    QCOMPARE(folderContent(), QStringList{"theirs.ora"});
    QVERIFY(!canvas->document()->isSaved());
}

// The OpenRaster writer's encoders and the save's worker are threads; where
// none can be started, std::async threw and ended the program. The work
// now runs on the calling thread.
void SaveFailuresTest::saveWithoutThreadsEndedProgram()
{
    paintSheet();
    {
        const NoNewThreads noThreads;
        QVERIFY(noThreads.ok);
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("QThread::start: Thread creation error"));
        QVERIFY(window->fileCommands->saveFile(path("threadless.ora")));
    }
    OpenRasterReader reader;
    QVERIFY2(reader.read(path("threadless.ora")), qPrintable(reader.errorString()));
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        QCOMPARE(firstDifference(reader.picture().layers.at(i).image, canvas->layers.at(i)),
                 QString());
    QVERIFY(canvas->document()->isSaved());
}

QTEST_MAIN(SaveFailuresTest)
#include "tst_savefailures.moc"
