// The program's command line, run as a user runs it: --export converts
// without a window and answers with its exit code and one line on standard
// error, leaving OUTPUT alone on any failure; --help and --version print.

#include "app/commandline.h"
#include "io/layeredpicture.h"
#include "io/openrasterreader.h"
#include "io/openrasterwriter.h"

#include "filebytes.h"
#include "imagediff.h"
#include "noiselayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs the built program in a scratch folder and checks its exit code, its two output streams and
// the files it leaves behind. The inputs are written there once, before the first test, and every
// later run finds them by bare name because the folder is also the child's working directory. The
// choice among several files is checked differently: a CommandLine is parsed inside the test
// process while standard error is redirected into a pipe. The export rows share the folder, so
// each run first deletes its output file or plants known contents in it.
struct Result
{
    // Stays -1 when the program did not start, hung or crashed, so it matches neither the 0 nor
    // the 1 that the tests expect.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program without a display, and without XDG_RUNTIME_DIR, as from
// cron or a root shell: what needs no window must not need one, nor complain.
Result runNibora(const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // A platform chosen for the test run itself would be inherited and could hide a need for a
    // display.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("XDG_RUNTIME_DIR");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(NIBORA_BINARY), arguments);
    Result result;
    // waitForFinished() also returns false when the program never started. After a timeout, the
    // QProcess destructor kills the child on the way out.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// What run() writes to standard error, caught through a pipe in its place.
template<typename Run>
QByteArray standardErrorOf(Run run)
{
    // Text still buffered from before belongs to the real standard error, not to what is caught.
    std::fflush(stderr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    // Keeps a second descriptor for the real standard error, since dup2() on the next line closes
    // the original one.
    const int saved = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    // Descriptor 2 is now the only write end in this process. With this copy left open, the read
    // loop below would wait forever for the end of the file.
    close(pipeEnds[1]);
    // Nothing reads the pipe until run() returns, so its output must fit in the pipe's buffer; a
    // few lines do.
    run();
    std::fflush(stderr);
    // Restoring standard error also closes the last write end, which lets read() return 0 once the
    // pipe is drained. The flush has to come before this, or buffered text would escape the pipe.
    dup2(saved, STDERR_FILENO);
    close(saved);
    QByteArray caught;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        caught.append(buffer, n);
    close(pipeEnds[0]);
    return caught;
}

} // namespace

// Qt Test calls the private slots in order, each _data slot just before the test it feeds, and
// runs that test once per row.
class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpAndVersion();
    void severalFilesOpenTheFirst_data();
    void severalFilesOpenTheFirst();
    void exportWritesOutput_data();
    void exportWritesOutput();
    void exportFailureLeavesOutputAlone_data();
    void exportFailureLeavesOutputAlone();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Lives as long as the test object, and deletes itself with all inputs and outputs at the end.
    QTemporaryDir dir;
    // Kept in memory as the reference that the .ora to .ora row is compared with, layer by layer.
    LayeredPicture picture;
};

void CommandLineTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // A picture whose bottom layer is hidden, so that its flattened form has
    // transparent pixels around a red square on L2.
    const QSize size(40, 30);
    QImage white(size, LayeredPicture::Format);
    white.fill(Qt::white);
    QImage red(size, LayeredPicture::Format);
    red.fill(Qt::transparent);
    // Covers pixels 8 to 15 both ways, so the export test can sample (11, 11) inside the square
    // and (20, 20) outside it.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            red.setPixel(x, y, qRgb(255, 0, 0));
    QImage blank(size, LayeredPicture::Format);
    blank.fill(Qt::transparent);
    // Bottom layer first: hidden white at index 0, the red square at index 1, then three visible
    // but empty layers.
    picture.layers = {{white, false}, {red, true}, {blank, true}, {blank, true}, {blank, true}};
    OpenRasterWriter writer;
    QVERIFY(writer.write(picture, path("picture.ora")));
    QImage image = noiseLayer(QSize(23, 17), 3).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(image.save(path("image.png")));
    // Has the suffix of a picture but plain text inside, so it fails on its contents and not on
    // its name.
    QVERIFY(writeFile(path("notes.ora"), "notes, not a picture\n"));
}

void CommandLineTest::helpAndVersion()
{
    const Result version = runNibora({"--version"}, dir.path());
    QCOMPARE(version.exitCode, 0);
    // Including the newline makes the version match in full, not merely as a prefix of a longer
    // one.
    QVERIFY2(version.out.startsWith("nibora " NIBORA_VERSION "\nCopyright (C) "),
             version.out.constData());
    QVERIFY2(version.out.contains("\nLicense GPLv3+: "), version.out.constData());

    const Result help = runNibora({"--help"}, dir.path());
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains("--export <OUTPUT>") && help.out.contains("[FILE]"),
             help.out.constData());
}

void CommandLineTest::severalFilesOpenTheFirst_data()
{
    QTest::addColumn<QStringList>("files");
    // The exact text expected on standard error. Its count leaves out the opened file: three files
    // give "2 other file(s)".
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("one") << QStringList{"a.ora"} << QByteArray();
    QTest::newRow("two") << QStringList{"a.ora", "b.png"}
                         << QByteArray("nibora: opening only the first file, a.ora; 1 other "
                                       "file(s) not opened\n");
    QTest::newRow("three") << QStringList{"a.ora", "b.png", "c.png"}
                           << QByteArray("nibora: opening only the first file, a.ora; 2 other "
                                         "file(s) not opened\n");
}

// A file manager hands over what the user selected: the first is opened,
// the others named on standard error, and the program starts all the same.
void CommandLineTest::severalFilesOpenTheFirst()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, said);
    CommandLine commandLine;
    bool parsed = false;
    const QByteArray err
            = standardErrorOf([&] { parsed = commandLine.parse(QStringList{"nibora"} + files); });
    QVERIFY(parsed);
    QVERIFY(!commandLine.exporting());
    QCOMPARE(commandLine.startFile(), files.first());
    QCOMPARE(err, said);
}

void CommandLineTest::exportWritesOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The file that should appear, which differs from the OUTPUT argument where a suffix is added:
    // "flat" gives "flat.png".
    QTest::addColumn<QString>("written");

    QTest::newRow(".ora to PNG") << QStringList{"--export", "flat.png", "picture.ora"}
                                 << "flat.png";
    QTest::newRow(".ora to JPEG, over white")
            << QStringList{"--export", "flat.jpg", "picture.ora"} << "flat.jpg";
    QTest::newRow("no suffix: PNG, .png added")
            << QStringList{"--export", "flat", "picture.ora"} << "flat.png";
    QTest::newRow(".ora to .ora") << QStringList{"--export=copy.ora", "picture.ora"} << "copy.ora";
    QTest::newRow("image to .ora")
            << QStringList{"--export", "image.ora", "image.png"} << "image.ora";
    QTest::newRow("Qt's own options still work")
            << QStringList{"-platform", "offscreen", "--export", "flat.png", "picture.ora"}
            << "flat.png";
}

void CommandLineTest::exportWritesOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    // Several rows write flat.png, and one left by an earlier row would let a run that wrote
    // nothing pass.
    QFile::remove(path(written));

    const Result result = runNibora(arguments, dir.path());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.err, QByteArray());

    if (written.endsWith(".ora")) {
        OpenRasterReader reader;
        QVERIFY2(reader.read(path(written)), qPrintable(reader.errorString()));
        const bool fromImage = arguments.contains("image.png");
        const QList<LayeredPicture::Layer> &layers = reader.picture().layers;
        if (fromImage) {
            // The image is the bottom layer, as File > Open on a new picture makes it.
            QImage image(path("image.png"));
            QCOMPARE(firstDifference(layers[0].image, image.convertToFormat(LayeredPicture::Format)),
                     QString());
            QVERIFY(layers[0].visible);
        } else {
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(firstDifference(layers[i].image, picture.layers[i].image), QString());
                QCOMPARE(layers[i].visible, picture.layers[i].visible);
            }
        }
        return;
    }
    const QImage flat(path(written));
    QCOMPARE(flat.size(), QSize(40, 30));
    const QRgb square = flat.pixel(11, 11);
    // The margins allow for JPEG, which does not keep pure red exactly.
    QVERIFY(qRed(square) > 240 && qGreen(square) < 16 && qBlue(square) < 16);
    const QRgb empty = flat.pixel(20, 20);
    // JPEG has no alpha channel, so the uncovered pixel must come out opaque and nearly white,
    // whereas PNG keeps it fully transparent.
    if (written.endsWith(".jpg")) // the hidden white layer does not show: white is the mend
        QVERIFY2(qAlpha(empty) == 255 && qMin(qMin(qRed(empty), qGreen(empty)), qBlue(empty)) >= 250,
                 qPrintable(QString::number(empty, 16)));
    else
        QCOMPARE(qAlpha(empty), 0);
}

void CommandLineTest::exportFailureLeavesOutputAlone_data()
{
    // OUTPUT must be the second argument in each row, because the test takes it from
    // arguments.at(1).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // the file the message names
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing input") << QStringList{"--export", "out.png", "gone.ora"} << "gone.ora"
                                   << "does not exist";
    QTest::newRow("input not a picture")
            << QStringList{"--export", "out.png", "notes.ora"} << "notes.ora"
            << "not a zip";
    QTest::newRow("unknown output format")
            << QStringList{"--export", "out.nosuchformat", "picture.ora"} << "out.nosuchformat"
            << "format";
    QTest::newRow("output folder missing")
            << QStringList{"--export", "gone/out.png", "picture.ora"} << "gone/out.png"
            << "does not exist";
    QTest::newRow("no input") << QStringList{"--export", "out.png"} << ""
                              << "INPUT";
    QTest::newRow("two inputs") << QStringList{"--export", "out.png", "picture.ora", "image.png"}
                                << ""
                                << "INPUT";
}

void CommandLineTest::exportFailureLeavesOutputAlone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    const QString output = path(arguments.at(1));
    // False only for "gone/out.png", where no earlier file can be planted and so none is checked
    // afterwards.
    const bool folderThere = QFileInfo(output).dir().exists();
    if (folderThere)
        QVERIFY(writeFile(output, "earlier work"));

    const Result result = runNibora(arguments, dir.path());
    // Exactly 1, so that a crash or timeout, reported as -1, does not pass for a refused export.
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    // One line, naming the file and the reason.
    const QString message = QString::fromLocal8Bit(result.err);
    QVERIFY2(message.endsWith('\n') && message.count('\n') == 1, qPrintable(message));
    QVERIFY2(message.startsWith("nibora: ") && message.contains(named)
                     && message.contains(reason, Qt::CaseInsensitive),
             qPrintable(message));
    if (folderThere) {
        QCOMPARE(readFile(output), QByteArray("earlier work"));
        // The pattern also catches leftovers beside the output: a stray "out.png.tmp" would make
        // the list longer than the one expected name.
        QCOMPARE(QDir(dir.path()).entryList({arguments.at(1) + "*"}, QDir::Files),
                 QStringList(arguments.at(1)));
    }
}

// No GUI application is created, so the test itself needs no display either; QImage works without
// one.
QTEST_GUILESS_MAIN(CommandLineTest)

#include "tst_commandline.moc"
