// The plain build, as a packager or another project makes it: CMake alone,
// with the tests and benchmarks switched off or their dependencies missing,
// and Nibora as another CMake project's subproject. Each builds from this
// source tree into a build tree of its own.

#include "processrun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Cmake = QStringLiteral(NIBORA_CMAKE);
const QString SourceDir = QStringLiteral(NIBORA_SOURCE_DIR);
constexpr int BuildTimeoutMs = 900000;

ProcessRun configure(const QString &source, const QString &build, const QStringList &options)
{
    return runProcess(Cmake,
                      QStringList{QStringLiteral("-S"), source, QStringLiteral("-B"), build,
                                  QStringLiteral("-DCMAKE_BUILD_TYPE=Release")}
                              + options);
}

ProcessRun build(const QString &build, const QStringList &targets = {})
{
    QStringList arguments{QStringLiteral("--build"), build, QStringLiteral("-j"),
                          QStringLiteral("3")};
    if (!targets.isEmpty())
        arguments << QStringLiteral("--target") << targets;
    return runProcess(Cmake, arguments, QProcessEnvironment::systemEnvironment(), BuildTimeoutMs);
}

// The targets a build tree's generator offers, one name a line.
QByteArray targetsOf(const QString &buildDir)
{
    const ProcessRun help = build(buildDir, {QStringLiteral("help")});
    return help.ok() ? help.out : QByteArray();
}

// Every executable a build made below dir, by file name.
QStringList executablesBelow(const QString &dir)
{
    QStringList names;
    QDirIterator it(dir, QDir::Files | QDir::Executable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.filePath().contains(QLatin1String("/CMakeFiles/")))
            names.append(info.fileName());
    }
    names.sort();
    return names;
}

// The built program starts and reports its version.
void verifyProgramRuns(const QString &program)
{
    const ProcessRun version = runProcess(program, {QStringLiteral("--version")});
    QVERIFY2(version.ok(), version.report().constData());
    QVERIFY2(version.out.startsWith("nibora " NIBORA_VERSION "\n"), version.out.constData());
}

} // namespace

class TestPlainBuild : public QObject
{
    Q_OBJECT

private slots:
    void configuresWithoutTestDependencies_data();
    void configuresWithoutTestDependencies();
    void buildsWithTestsAndBenchmarksOff();
    void buildsAsSubproject();
};

// What the tests and benchmarks need is looked for, not required: without it
// CMake configures the program alone.
void TestPlainBuild::configuresWithoutTestDependencies_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("switched off") << QStringList{QStringLiteral("-DNIBORA_BUILD_TESTS=OFF"),
                                                 QStringLiteral("-DNIBORA_BUILD_BENCHMARKS=OFF")};
    QTest::newRow("not found") << QStringList{
            QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"),
            QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON")};
}

void TestPlainBuild::configuresWithoutTestDependencies()
{
    QFETCH(QStringList, options);
    QTemporaryDir buildDir;
    QVERIFY(buildDir.isValid());
    const ProcessRun configured = configure(SourceDir, buildDir.path(), options);
    QVERIFY2(configured.ok(), configured.report().constData());
    const QByteArray targets = targetsOf(buildDir.path());
    QVERIFY2(targets.contains("nibora\n"), targets.constData());
    for (const char *absent : {"tst_", "bench_", "startup_probe"})
        QVERIFY2(!targets.contains(absent), targets.constData());
    QVERIFY(!QFileInfo::exists(buildDir.filePath(QStringLiteral("CTestTestfile.cmake"))));
}

void TestPlainBuild::buildsWithTestsAndBenchmarksOff()
{
    QTemporaryDir buildDir;
    QVERIFY(buildDir.isValid());
    const ProcessRun configured = configure(SourceDir, buildDir.path(),
                                            {QStringLiteral("-DNIBORA_BUILD_TESTS=OFF"),
                                             QStringLiteral("-DNIBORA_BUILD_BENCHMARKS=OFF")});
    QVERIFY2(configured.ok(), configured.report().constData());
    const ProcessRun built = build(buildDir.path());
    QVERIFY2(built.ok(), built.report().constData());
    QCOMPARE(executablesBelow(buildDir.path()), QStringList{QStringLiteral("nibora")});
    verifyProgramRuns(buildDir.filePath(QStringLiteral("nibora")));
}

// A project that takes Nibora in with add_subdirectory(): every path Nibora's
// CMake files name is its own, not the outer project's, and its tests and
// benchmarks stay out unless asked for.
void TestPlainBuild::buildsAsSubproject()
{
    QTemporaryDir outer;
    QVERIFY(outer.isValid());
    QFile lists(outer.filePath(QStringLiteral("CMakeLists.txt")));
    QVERIFY(lists.open(QIODevice::WriteOnly));
    lists.write("cmake_minimum_required(VERSION 3.21)\n"
                "project(Outer LANGUAGES CXX)\n"
                "add_subdirectory(\""
                + SourceDir.toUtf8()
                + "\" nibora)\n"
                  "add_custom_target(outer_program ALL DEPENDS nibora)\n");
    lists.close();
    const QString buildDir = outer.filePath(QStringLiteral("build"));
    const ProcessRun configured = configure(outer.path(), buildDir, {});
    QVERIFY2(configured.ok(), configured.report().constData());
    const QByteArray targets = targetsOf(buildDir);
    QVERIFY2(!targets.contains("tst_") && !targets.contains("bench_"), targets.constData());
    const ProcessRun built = build(buildDir);
    QVERIFY2(built.ok(), built.report().constData());
    verifyProgramRuns(QDir(buildDir).filePath(QStringLiteral("nibora/nibora")));
}

QTEST_GUILESS_MAIN(TestPlainBuild)

#include "tst_plainbuild.moc"
