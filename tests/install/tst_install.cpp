// The installation: this build installed with `cmake --install` into a
// temporary DESTDIR under the prefix /usr, each installed file checked the
// way the desktop reads it, and the Debian package built from the same build
// with CPack and listed with dpkg-deb.

#include "filebytes.h"
#include "processrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The build passes this macro as a quoted string, since QStringLiteral takes nothing but a
// literal. It fills the %1 of the installed paths and is also the icon name and the metadata id
// that the tests expect.
const QString AppId = QStringLiteral(NIBORA_APP_ID);

using Run = ProcessRun;

// The keys of a desktop entry's main group.
QHash<QString, QString> desktopEntry(const QByteArray &text)
{
    // A key that appears twice keeps its last value. A translated key such as "GenericName[de]" is
    // stored under its full name, so it never replaces the plain "GenericName".
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header turns collecting off again. Otherwise an Exec or Icon in a
            // later action group would overwrite the main entry's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line.contains(QLatin1Char('='))
                   && !line.startsWith(QLatin1Char('#'))) {
            // Split at the first equals sign only, as a value may hold more of them: "Exec=a
            // --b=c" gives the key "Exec" and the value "a --b=c".
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

} // namespace

// Installs and packages the build once, in initTestCase, and lets the test slots examine the
// results. Qt Test runs initTestCase before the tests and skips them if it fails, so they can rely
// on m_root and m_deb being set. The tests share these two and must leave the installed tree
// unchanged, because packageHoldsTheInstalledTree compares the package with it near the end.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test finds the rows for a test by this name, the test's own with "_data" added, so the
    // two must be renamed together.
    void installsEveryFile_data();
    void installsEveryFile();
    void desktopEntryValidates();
    void desktopEntryOffersWhatTheProgramReads();
    void metainfoValidates();
    void metainfoNamesTheInstalledFiles();
    void iconsHaveTheirSizes_data();
    void iconsHaveTheirSizes();
    void manualPageFormatsCleanly();
    void changelogNamesThisVersion();
    void installedProgramReportsTheVersion();
    void installedProgramSpeaksGerman();
    void packageHoldsTheInstalledTree();
    void lintianFindsOnlyTheMissingAddress();

private:
    // The path is relative to the DESTDIR and has no leading slash, as in "usr/bin/nibora";
    // QTemporaryDir does not resolve an absolute one.
    QString installed(const QString &path) const { return m_root->filePath(path); }
    QStringList installedFiles() const;
    QByteArray gunzipped(const QString &path) const;
    Run runInstalled(const QString &option, const QString &language) const;

    // Both folders are deleted with the test object. m_deb is a path inside m_packageDir, so it is
    // of use only while that folder exists.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QTemporaryDir> m_packageDir;
    QString m_deb; // the Debian package CPack made of this build
};

void TestInstall::initTestCase()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The install step puts DESTDIR in front of the prefix, so what is meant for /usr/bin ends up
    // in usr/bin below the temporary folder and the system itself is not touched.
    environment.insert(QStringLiteral("DESTDIR"), m_root->path());
    const Run install = runProcess(QStringLiteral(NIBORA_CMAKE),
                                   {QStringLiteral("--install"), QStringLiteral(NIBORA_BUILD_DIR),
                                    QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                   environment);
    QVERIFY2(install.ok(), install.report().constData());

    m_packageDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_packageDir->isValid());
    // The -B option sends the package to a fresh folder, so a package left in the build tree by an
    // earlier run cannot be picked up instead.
    const Run cpack
            = runProcess(QStringLiteral(NIBORA_CPACK),
                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                          QStringLiteral(NIBORA_BUILD_DIR "/CPackConfig.cmake"),
                          QStringLiteral("-B"), m_packageDir->path()});
    QVERIFY2(cpack.ok(), cpack.report().constData());
    // The asterisk stands for the architecture, which differs between machines. The count must be
    // exactly one before first() is used, as an empty list has no first entry.
    const QStringList debs
            = QDir(m_packageDir->path())
                      .entryList({QStringLiteral("nibora_" NIBORA_VERSION "_*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = m_packageDir->filePath(debs.first());
}

QByteArray TestInstall::gunzipped(const QString &path) const
{
    // With -c the text goes to standard output and the .gz file stays where it is. Without it gzip
    // would replace the installed file, and the later comparison with the package would fail.
    const Run gunzip = runProcess(QStringLiteral("gzip"),
                                  {QStringLiteral("-d"), QStringLiteral("-c"), installed(path)});
    // A failed run gives an empty array, not an error of its own; the manual page test notices it
    // because the text then lacks its .TH line.
    return gunzip.ok() ? gunzip.out : QByteArray();
}

// Every file below the DESTDIR, as a path without it ("usr/bin/nibora").
QStringList TestInstall::installedFiles() const
{
    QStringList files;
    // Hidden files are asked for explicitly, so that a stray dot file in the installation shows up
    // in the comparison with the package.
    QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(m_root->path()).relativeFilePath(it.next()));
    // The iterator promises no order, and packageHoldsTheInstalledTree compares this list with
    // another sorted one.
    files.sort();
    return files;
}

void TestInstall::installsEveryFile_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path :
         {QStringLiteral("usr/bin/nibora"), QStringLiteral("usr/share/applications/%1.desktop"),
          QStringLiteral("usr/share/metainfo/%1.metainfo.xml"),
          QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg"),
          QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png"),
          QStringLiteral("usr/share/icons/hicolor/256x256/apps/%1.png"),
          QStringLiteral("usr/share/man/man1/nibora.1.gz"),
          QStringLiteral("usr/share/doc/nibora/copyright"),
          QStringLiteral("usr/share/doc/nibora/changelog.gz")}) {
        // Only paths with a place marker go through arg(), which warns when there is nothing to
        // replace.
        const QString file = path.contains(QLatin1String("%1")) ? path.arg(AppId) : path;
        QTest::newRow(qPrintable(file)) << file;
    }
}

void TestInstall::installsEveryFile()
{
    QFETCH(QString, path);
    const QFileInfo info(installed(path));
    // On failure the message lists the whole installed tree, which shows where a misplaced file
    // went.
    QVERIFY2(info.isFile(), qPrintable(installedFiles().join(QLatin1Char('\n'))));
    QVERIFY(info.size() > 0);
    // This checks both ways: the program must be executable, and the data files must not be.
    QCOMPARE(info.isExecutable(), path.startsWith(QLatin1String("usr/bin/")));
}

void TestInstall::desktopEntryValidates()
{
    const Run validate = runProcess(
            QStringLiteral("desktop-file-validate"),
            {installed(QStringLiteral("usr/share/applications/%1.desktop").arg(AppId))});
    QVERIFY2(validate.ok(), validate.report().constData());
    // It reports hints and warnings too, with a zero exit code.
    QCOMPARE(validate.out + validate.err, QByteArray());
}

// The menu offers Nibora for the formats it reads and for no other: every
// MIME type but OpenRaster's (read by the program itself) has a reader in Qt.
void TestInstall::desktopEntryOffersWhatTheProgramReads()
{
    const QHash<QString, QString> entry = desktopEntry(
            readFile(installed(QStringLiteral("usr/share/applications/%1.desktop").arg(AppId))));
    // One file: the program opens one picture at a time.
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("nibora %f"));
    QCOMPARE(entry.value(QStringLiteral("Icon")), AppId);
    QCOMPARE(entry.value(QStringLiteral("GenericName")), QStringLiteral("Painting program"));
    QCOMPARE(entry.value(QStringLiteral("Categories")),
             QStringLiteral("Graphics;2DGraphics;RasterGraphics;"));

    // Such a list ends with a semicolon, so "image/png;image/jpeg;" would otherwise give a third,
    // empty type, which no reader supports.
    const QStringList types
            = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // These must be present by name; the loop over the types further down would also pass with an
    // empty list.
    for (const char *required : {"image/openraster", "image/png", "image/jpeg"})
        QVERIFY2(types.contains(QLatin1String(required)), required);
    // The answer depends on the image plugins of the Qt the test runs with, so a missing plugin
    // fails the test even if the desktop entry is unchanged.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString &type : types) {
        if (type != QLatin1String("image/openraster"))
            QVERIFY2(readable.contains(type.toLatin1()), qPrintable(type));
    }
}

// The --no-net option keeps the validator from checking web addresses, so the result does not
// depend on a connection.
void TestInstall::metainfoValidates()
{
    const Run validate = runProcess(
            QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"),
             installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppId))});
    QVERIFY2(validate.ok(), validate.report().constData());
}

// The metadata names the desktop entry and the program that are installed,
// and the release its version belongs to is the one the program reports.
void TestInstall::metainfoNamesTheInstalledFiles()
{
    QXmlStreamReader xml(
            readFile(installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppId))));
    // A repeated id, launchable or binary element would overwrite the earlier one, while only the
    // first release counts. The current version must therefore stand first in the list of
    // releases.
    QString id, launchable, binary, release;
    QStringList mediaTypes;
    while (!xml.atEnd()) {
        // Each readElementText() below moves the reader on to the matching end tag, so the loop
        // carries on after that element. A child element inside it would raise an error.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("binary"))
            binary = xml.readElementText();
        else if (xml.name() == QLatin1String("mediatype"))
            mediaTypes << xml.readElementText();
        else if (xml.name() == QLatin1String("release") && release.isEmpty())
            release = xml.attributes().value(QLatin1String("version")).toString();
    }
    // The loop also ends when the XML is malformed or empty, so the error must be looked at before
    // the collected values mean anything.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, AppId);
    QCOMPARE(launchable, AppId + QLatin1String(".desktop"));
    QVERIFY(QFileInfo(installed(QStringLiteral("usr/share/applications/") + launchable)).isFile());
    QCOMPARE(binary, QStringLiteral("nibora"));
    QVERIFY(QFileInfo(installed(QStringLiteral("usr/bin/") + binary)).isExecutable());
    QCOMPARE(release, QStringLiteral(NIBORA_VERSION));
    // Software centres find Nibora for OpenRaster files.
    QCOMPARE(mediaTypes, QStringList{QStringLiteral("image/openraster")});
}

void TestInstall::iconsHaveTheirSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("48") << 48;
    QTest::newRow("256") << 256;
}

void TestInstall::iconsHaveTheirSizes()
{
    QFETCH(int, size);
    // The first arg() replaces both %1, so 48 gives "48x48", and the second fills in the name. A
    // missing or unreadable file gives a null image, which fails the size check.
    const QImage icon(installed(
            QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId)));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // Drawn to the size: transparent corners round a sheet that is opaque.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    // The point lies in the middle of the lower part: (24, 40) for size 48 and (128, 213) for 256,
    // where the division rounds down.
    QCOMPARE(qAlpha(icon.pixel(size / 2, size * 5 / 6)), 255);

    // The file command judges by content, so an SVG that merely has the right suffix does not
    // pass.
    const Run type = runProcess(
            QStringLiteral("file"),
            {QStringLiteral("--brief"), QStringLiteral("--mime-type"),
             installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(AppId))});
    QVERIFY2(type.ok(), type.report().constData());
    QCOMPARE(type.out.trimmed(), QByteArray("image/svg+xml"));
}

void TestInstall::manualPageFormatsCleanly()
{
    const QByteArray source = gunzipped(QStringLiteral("usr/share/man/man1/nibora.1.gz"));
    QVERIFY(source.startsWith(".TH NIBORA 1"));
    QProcess groff;
    // The -ww option turns on all of groff's warnings. They do not change the exit code, which is
    // why standard error must be empty as well.
    groff.start(QStringLiteral("groff"),
                {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww")});
    QVERIFY(groff.waitForStarted());
    groff.write(source);
    // groff reads its input to the end, so without this it would wait for more and
    // waitForFinished() would time out.
    groff.closeWriteChannel();
    QVERIFY(groff.waitForFinished());
    QCOMPARE(groff.exitCode(), 0);
    QCOMPARE(groff.readAllStandardError(), QByteArray());
    // In this literal \b is the backspace character, not a word boundary. Terminal output may
    // print bold as a letter, a backspace and the letter again; removing each character together
    // with its backspace turns "N\bN" back into "N", so the words can be found.
    const QString text = QString::fromUtf8(groff.readAllStandardOutput())
                                 .remove(QRegularExpression(QStringLiteral(".\b")));
    for (const QString &expected :
         {QStringLiteral("OPTIONS"), QStringLiteral("FILES"), QStringLiteral("ENVIRONMENT"),
          QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
          QStringLiteral("evdevtablet"), QStringLiteral("linuxfb"),
          QStringLiteral("~/.config/Nibora/nibora.conf"),
          QStringLiteral("~/.local/share/nibora/recovery/"),
          QStringLiteral("Nibora ") + QStringLiteral(NIBORA_VERSION)})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

// A Debian changelog whose latest entry is this version's.
void TestInstall::changelogNamesThisVersion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile changelog(dir.filePath(QStringLiteral("changelog")));
    QVERIFY(changelog.open(QIODevice::WriteOnly));
    changelog.write(gunzipped(QStringLiteral("usr/share/doc/nibora/changelog.gz")));
    // Closing writes out what QFile still buffers; the parser, being another process, could
    // otherwise find the file empty or cut short.
    changelog.close();
    const Run parsed = runProcess(QStringLiteral("dpkg-parsechangelog"),
                                  {QStringLiteral("-l"), changelog.fileName(), QStringLiteral("-S"),
                                   QStringLiteral("Version")});
    QVERIFY2(parsed.ok(), parsed.report().constData());
    QCOMPARE(parsed.err, QByteArray());
    // The whole output is compared, so a version with anything added to it fails too.
    QCOMPARE(parsed.out, QByteArray(NIBORA_VERSION "\n"));
}

// The installed program with one option, in the language given.
Run TestInstall::runInstalled(const QString &option, const QString &language) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only LANGUAGE is replaced and the rest of the environment is passed on, so the expected
    // texts do not hinge on the LANGUAGE of whoever runs the tests.
    environment.insert(QStringLiteral("LANGUAGE"), language);
    return runProcess(installed(QStringLiteral("usr/bin/nibora")), {option}, environment, 30000);
}

// The installed program, with nothing of the build tree around it: it loads
// its libraries and reports the project's version, as GNU programs do.
void TestInstall::installedProgramReportsTheVersion()
{
    const Run version = runInstalled(QStringLiteral("--version"), QStringLiteral("en"));
    QVERIFY2(version.ok(), version.report().constData());
    const QList<QByteArray> lines = version.out.split('\n');
    QCOMPARE(lines.size(), 6); // five and the last newline
    QCOMPARE(lines.at(0), QByteArray("nibora " NIBORA_VERSION));
    // Any year from 2000 to 2099 matches, so a new year in the notice does not break the test.
    QVERIFY2(
            QRegularExpression(QStringLiteral("^Copyright \\(C\\) 20\\d\\d The Nibora developers$"))
                    .match(QString::fromUtf8(lines.at(1)))
                    .hasMatch(),
            lines.at(1).constData());
    QVERIFY2(lines.at(2).startsWith("License GPLv3+: GNU GPL version 3 or later"),
             lines.at(2).constData());
    QCOMPARE(lines.at(4), QByteArray("There is NO WARRANTY, to the extent permitted by law."));
}

// LANGUAGE=de: the help is German, Nibora's texts and Qt's alike.
void TestInstall::installedProgramSpeaksGerman()
{
    const Run help = runInstalled(QStringLiteral("--help"), QStringLiteral("de"));
    QVERIFY2(help.ok(), help.report().constData());
    const QString text = QString::fromUtf8(help.out);
    for (const QString &expected :
         {QStringLiteral("Ein kleines Malprogramm"), QStringLiteral("[DATEI]"),
          QStringLiteral("Optionen:"), QStringLiteral("Zeigt Versionsinformation an.")})
        QVERIFY2(text.contains(expected), qPrintable(text));
}

void TestInstall::packageHoldsTheInstalledTree()
{
    const QString deb = m_deb;
    // Its files are the installed tree's, each where `make install` put it.
    const Run contents
            = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    QVERIFY2(contents.ok(), contents.report().constData());
    QStringList packaged;
    // In a line ending in " ./usr/bin/nibora", skipping the three characters " ./" leaves
    // "usr/bin/nibora", the form installedFiles() returns. Directories start with "d" and are
    // passed over, as is the empty piece after the last newline.
    for (const QByteArray &line : contents.out.split('\n')) {
        if (line.startsWith('-')) // a regular file: "-rw-r--r-- root/root ... ./usr/..."
            packaged.append(QString::fromUtf8(line.mid(line.indexOf(" ./") + 3)));
    }
    packaged.sort();
    // Comparing whole lists catches a file missing from the package as well as one that only the
    // package has.
    QCOMPARE(packaged, installedFiles());

    // Asked for several fields, dpkg-deb prints each as "Name: value"; for a single field it would
    // print the bare value. The newline in the searched text keeps a longer version with the same
    // beginning from matching.
    const Run fields = runProcess(QStringLiteral("dpkg-deb"),
                                  {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                                   QStringLiteral("Version"), QStringLiteral("Depends")});
    QVERIFY2(fields.ok(), fields.report().constData());
    QVERIFY2(fields.out.contains("Package: nibora\n"), fields.out.constData());
    QVERIFY2(fields.out.contains("Version: " NIBORA_VERSION "\n"), fields.out.constData());
    // The libraries the program links, found by dpkg-shlibdeps.
    for (const char *library : {"libc6 (", "libqt6core6 (", "libqt6gui6 (", "libqt6widgets6 ("})
        QVERIFY2(fields.out.contains(library), fields.out.constData());
}

// Lintian, as Debian checks a package: nothing but the maintainer's missing
// address, which the project has none to give (in the control file and in
// the changelog's trailer).
void TestInstall::lintianFindsOnlyTheMissingAddress()
{
    const Run lintian = runProcess(QStringLiteral("lintian"), {m_deb},
                                   QProcessEnvironment::systemEnvironment(), 240000);
    // Only the end of the run is required here, not success: some tags are expected, and the
    // verdict comes from the output lines.
    QVERIFY2(lintian.finished, lintian.report().constData());
    static const QStringList allowed{QStringLiteral("malformed-contact"),
                                     QStringLiteral("bogus-mail-host-in-debian-changelog")};
    QStringList faults;
    for (const QByteArray &line : lintian.out.split('\n')) {
        // "E: nibora: tag details" or "W: ..."; information and notes pass.
        if (!line.startsWith("E: ") && !line.startsWith("W: "))
            continue;
        // "E: nibora: malformed-contact ..." splits into "E:", "nibora:" and the tag at index 2. A
        // line too short to hold a tag counts as a fault, so an unexpected form of output is
        // reported.
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 3 || !allowed.contains(QString::fromUtf8(words.at(2))))
            faults << QString::fromUtf8(line);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Lintian did read the package: it names the address.
    QVERIFY2(lintian.out.contains("malformed-contact"), lintian.report().constData());
}

// This main creates a QCoreApplication, so the tests need no display. QImage and QImageReader work
// with that; a test using QPixmap or widgets would need another main.
QTEST_GUILESS_MAIN(TestInstall)

#include "tst_install.moc"
