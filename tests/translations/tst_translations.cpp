// Nibora's translations: every message of its own has its German text (and
// every plural its English forms), as lupdate finds them in the sources
// today; and the catalogues built into the program reach its menus.

#include "app/translationloader.h"
#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"

#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>

namespace {

// The messages of a .ts file that have no finished translation, as
// "context: source".
QStringList unfinishedMessages(const QByteArray &ts)
{
    // One forward pass: context and source keep the last texts read, so a translation is paired
    // with the name and source that came before it. This relies on the .ts order, where a
    // context's name precedes its messages and a message's source precedes its translation.
    QStringList unfinished;
    QXmlStreamReader xml(ts);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be read first: readElementText() moves the reader on to the end
            // tag, which carries no attributes.
            const bool open
                    = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            // A plural message keeps its forms in child elements, on which readElementText() would
            // raise an error by default. Including them joins all the forms into one text.
            const QString text
                    = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            // With context "MainWindow" and source "Open" the entry reads "MainWindow: Open".
            if (open || text.isEmpty())
                unfinished << context + QLatin1String(": ") + source;
        }
    }
    // atEnd() is also true after a parse error, so broken XML ends the loop early. The extra entry
    // keeps the list from being empty and passing for a complete catalogue.
    if (xml.hasError())
        unfinished << QLatin1String("malformed: ") + xml.errorString();
    return unfinished;
}

void removeTranslators()
{
    // findChildren() returns a list of its own, so deleting translators does not disturb the loop.
    // It reaches only those that have qApp as an ancestor.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void everyMessageIsTranslated_data();
    void everyMessageIsTranslated();
    void menusSpeakGerman();
    void englishPluralsHaveTheirForms_data();
    void englishPluralsHaveTheirForms();
    // Qt Test calls this after each test function and each data row, so a language installed by
    // one does not carry over into the next.
    void cleanup() { removeTranslators(); }
};

void TestTranslations::everyMessageIsTranslated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("extraOptions");
    QTest::newRow("German") << QStringLiteral("nibora_de.ts") << QStringList();
    // The source texts are English already, so this catalogue is held to plural messages alone.
    QTest::newRow("English plurals")
            << QStringLiteral("nibora_en.ts") << QStringList{QStringLiteral("-pluralonly")};
}

// lupdate updates a copy, so that the file in the tree stays as it is: a
// message added to the sources since the last update turns up unfinished.
void TestTranslations::everyMessageIsTranslated()
{
    QFETCH(QString, file);
    QFETCH(QStringList, extraOptions);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(file);
    QVERIFY(QFile::copy(QStringLiteral(NIBORA_TRANSLATIONS_DIR "/") + file, copy));
    // QFile::copy() takes the permissions along, so a copy from a read-only source tree could not
    // be written by lupdate.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    // The options arrive as one string and are split at each space, so no single option may
    // contain one.
    lupdate.start(QStringLiteral(NIBORA_LUPDATE),
                  QString::fromLatin1(NIBORA_LUPDATE_OPTIONS).split(QLatin1Char(' ')) + extraOptions
                          + QStringList{QStringLiteral("-I"), QStringLiteral(NIBORA_INCLUDE_DIR),
                                        QStringLiteral("@" NIBORA_SOURCES_LIST),
                                        QStringLiteral("-ts"), copy});
    // False after 60 seconds, and also when lupdate could not be started.
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
    // It names what it found; a run over no sources would find nothing to check.
    QVERIFY2(lupdate.readAllStandardOutput().contains("Found"), "lupdate read no sources");

    QFile updated(copy);
    QVERIFY(updated.open(QIODevice::ReadOnly));
    const QByteArray ts = updated.readAll();
    // Without a single message the list of unfinished ones would be empty and the test would pass
    // having checked nothing.
    QVERIFY(ts.contains("<message"));
    const QStringList unfinished = unfinishedMessages(ts);
    QVERIFY2(unfinished.isEmpty(),
             qPrintable(QStringLiteral("Untranslated in %1 (run the update_translations target "
                                       "and translate them):\n%2")
                                .arg(file, unfinished.join(QLatin1Char('\n')))));
}

void TestTranslations::menusSpeakGerman()
{
    // The language is installed before the window is built, so texts translated during
    // construction already find the catalogue. The window is destroyed on return, before cleanup()
    // removes the translators.
    TranslationLoader::install(qApp, QLocale(QLocale::German, QLocale::Germany));
    auto window = std::make_unique<MainWindow>(new TabletCanvas);
    QStringList titles;
    for (const QAction *action : window->menuBar()->actions())
        titles << action->text();
    // Order and mnemonic ampersands are compared too, so moving a menu or changing its shortcut
    // letter fails here.
    QCOMPARE(titles,
             (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Pinsel", "&Ebenen", "&Tablett",
                          "&Hilfe"}));
    // Qt's own catalogue: the button of a standard dialog.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

void TestTranslations::englishPluralsHaveTheirForms_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one") << 1
                         << QStringLiteral("1 layer with a blend mode was merged into the "
                                           "layer below.");
    QTest::newRow("two") << 2
                         << QStringLiteral("2 layers with a blend mode were merged into the "
                                           "layer below.");
}

void TestTranslations::englishPluralsHaveTheirForms()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    TranslationLoader::install(qApp, QLocale(QLocale::English, QLocale::UnitedStates));
    // Context and source text are the lookup key and must match the catalogue exactly. The count
    // selects the form and replaces %n. If the lookup failed, the source would come back with only
    // the number filled in, "1 layer(s) with a blend mode were merged...", and neither row would
    // match.
    QCOMPARE(QCoreApplication::translate(
                     "FiveLayerMapping",
                     "%n layer(s) with a blend mode were merged into the layer below.", nullptr,
                     count),
             expected);
}

QTEST_MAIN(TestTranslations)

#include "tst_translations.moc"
