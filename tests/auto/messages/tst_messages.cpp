// The toolkit's messages: the noise the program drops and what still reaches
// standard error, in process for the filter and with the built program for
// the failures to start.

#include "app/messagefilter.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>

namespace {

// One message as the handler received it. The category and the text are copies, because the
// pointers in a QMessageLogContext need not outlive the handler call.
struct Message
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Global because a Qt message handler is a plain function pointer and can carry no state of its
// own. decoderMessages() empties it before use and catchMessage() fills it.
QList<Message> caught;

void catchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    caught.append({type, QByteArray(context.category), text});
}

// What Qt's image decoders said while reading this file.
QList<Message> decoderMessages(const QByteArray &file)
{
    // Without this, a second call would report the messages of the first again, and the check
    // after install() would fail for the wrong reason.
    caught.clear();
    // The handler is swapped for the time of the decoding and the previous one put back before
    // returning, so that Qt Test's own output does not end up in the list.
    const QtMessageHandler previous = qInstallMessageHandler(catchMessage);
    QImage image;
    // The result is ignored: the files are broken on purpose, and what counts is what was logged.
    image.loadFromData(file);
    qInstallMessageHandler(previous);
    QList<Message> fromDecoders;
    for (const Message &message : std::as_const(caught)) {
        // A prefix match, so that subcategories such as "qt.gui.imageio.jpeg" count as well as the
        // bare name.
        if (message.category.startsWith("qt.gui.imageio"))
            fromDecoders.append(message);
    }
    return fromDecoders;
}

// Encodes a colour gradient in memory and keeps the first three fifths of the bytes, so the data
// stops before the image does.
QByteArray truncatedJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 255));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return buffer.data().left(buffer.data().size() * 3 / 5);
}

// An XPM whose second colour is missing.
const char BrokenXpm[] = "/* XPM */\n"
                         "static const char *broken[] = {\n"
                         "\"2 2 2 1\",\n"
                         "\"a c #000000\",\n"
                         "\"ab\",\n"
                         "\"ba\"};\n";

} // namespace

// Two tests stay in this process and ask what the filter does to decoder messages and to
// categories. The third starts the built program, since a failed start ends the process it happens
// in.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void decoderWarningsAreDropped_data();
    void decoderWarningsAreDropped();
    void onlyNoiseIsDropped_data();
    void onlyNoiseIsDropped();
    void failureToStartReachesStderr_data();
    void failureToStartReachesStderr();
};

// Qt Test calls this after each test function and each of its data rows. The next row of
// decoderWarningsAreDropped() needs to hear the decoders again before it installs the filter
// itself.
void TestMessages::cleanup()
{
    QLoggingCategory::setFilterRules(QString());
}

void TestMessages::decoderWarningsAreDropped_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("truncated JPEG") << truncatedJpeg();
    QTest::newRow("XPM without a colour") << QByteArray(BrokenXpm);
}

// Decodes the same bytes twice, before and after install(), so that the filter is the one thing
// that changes between the two results.
void TestMessages::decoderWarningsAreDropped()
{
    QFETCH(QByteArray, file);
    // The file makes the decoder speak, or the check below would prove nothing.
    QVERIFY(!decoderMessages(file).isEmpty());
    MessageFilter::install();
    const QList<Message> left = decoderMessages(file);
    // value(0) gives a default Message when the list is empty, so building the failure text cannot
    // read past the end.
    QVERIFY2(left.isEmpty(), qPrintable(left.value(0).text));
}

// The rule these rows pin down: info and warnings of the image decoders go, their critical
// messages stay, and warnings of the other categories listed stay too.
void TestMessages::onlyNoiseIsDropped_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QtMsgType>("type");
    QTest::addColumn<bool>("shown");
    QTest::newRow("decoder warning") << QByteArray("qt.gui.imageio") << QtWarningMsg << false;
    QTest::newRow("decoder info") << QByteArray("qt.gui.imageio") << QtInfoMsg << false;
    QTest::newRow("JPEG decoder warning")
            << QByteArray("qt.gui.imageio.jpeg") << QtWarningMsg << false;
    QTest::newRow("decoder critical") << QByteArray("qt.gui.imageio") << QtCriticalMsg << true;
    QTest::newRow("JPEG decoder critical")
            << QByteArray("qt.gui.imageio.jpeg") << QtCriticalMsg << true;
    QTest::newRow("platform warning") << QByteArray("qt.qpa.xcb") << QtWarningMsg << true;
    QTest::newRow("plugin warning") << QByteArray("qt.qpa.plugin") << QtWarningMsg << true;
    QTest::newRow("plain warning") << QByteArray("default") << QtWarningMsg << true;
    QTest::newRow("plain critical") << QByteArray("default") << QtCriticalMsg << true;
}

void TestMessages::onlyNoiseIsDropped()
{
    QFETCH(QByteArray, category);
    QFETCH(QtMsgType, type);
    QFETCH(bool, shown);
    MessageFilter::install();
    // Created after install(), with the types in the table enabled by default, so a false answer
    // comes from the filter. The object keeps the pointer to the name, which is why "category" has
    // to outlive it.
    const QLoggingCategory logging(category.constData());
    QCOMPARE(logging.isEnabled(type), shown);
}

// An empty platform means that QT_QPA_PLATFORM stays unset, as in the first row, which chooses the
// platform by argument instead. All texts of a row have to appear.
void TestMessages::failureToStartReachesStderr_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("unknown platform")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("nosuchplatform")}
            << QString()
            << QStringList{
                       QStringLiteral("Could not find the Qt platform plugin \"nosuchplatform\""),
                       QStringLiteral("no Qt platform plugin could be initialized")};
    QTest::newRow("no Wayland compositor")
            << QStringList() << QStringLiteral("wayland")
            << QStringList{QStringLiteral("Failed to create wl_display"),
                           QStringLiteral("Could not load the Qt platform plugin \"wayland\"")};
    QTest::newRow("no X display")
            << QStringList() << QStringLiteral("xcb")
            << QStringList{QStringLiteral("could not connect to display"),
                           QStringLiteral("no Qt platform plugin could be initialized")};
}

void TestMessages::failureToStartReachesStderr()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QStringList, texts);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What the session or the test run has set would leak into the program: a reachable display
    // would let it start, and logging rules could change what it prints.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_LOGGING_RULES"})
        environment.remove(QLatin1String(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Not the default socket, which a desktop running the test may well have.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("nibora-no-compositor"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NIBORA_BINARY), arguments);
    // A program that could not be launched at all also ends up here, since waitForFinished()
    // returns false when no process is running.
    QVERIFY2(program.waitForFinished(30000), "the program did not end");

    // Qt ends a program that cannot start with abort(), which QProcess reports
    // as a crash; either way it must not look like a clean exit.
    QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    for (const QString &text : std::as_const(texts))
        QVERIFY2(errors.contains(text), qPrintable(errors));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(TestMessages)

#include "tst_messages.moc"
