// End to end: the built program on a real X server with a window manager,
// driven by pointer and keyboard input through the server (xdotool), checked
// on screenshots of its window (ImageMagick's import).
//
// The test functions are the steps of one session with one running program,
// in order; a step that fails stops the ones after it.

#include "journal/journalreader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 1024;
constexpr int ToolTimeoutMs = 10000;   // one helper command
constexpr int StartTimeoutMs = 30000;  // the X server, the window manager, the window
constexpr int SettleTimeoutMs = 10000; // the screen after an input

// The tool panel, in main-window coordinates, as the program places it.
struct PanelButton
{
    const char *caption;
    QRect rect;
};

const PanelButton Panel[] = {
        {"L1", {670, 765, 36, 36}},     {"L2", {670, 801, 36, 36}},   {"L3", {670, 837, 36, 36}},
        {"L4", {670, 873, 36, 36}},     {"L5", {670, 909, 36, 36}},   {"V", {706, 765, 36, 36}},
        {"V", {706, 801, 36, 36}},      {"V", {706, 837, 36, 36}},    {"V", {706, 873, 36, 36}},
        {"V", {706, 909, 36, 36}},      {"Brush", {10, 765, 74, 36}}, {"Pencil", {10, 801, 74, 36}},
        {"Eracer", {10, 837, 74, 36}},  {"w1", {10, 873, 36, 36}},    {"w2", {46, 873, 36, 36}},
        {"w3", {82, 873, 36, 36}},      {"w4", {118, 873, 36, 36}},   {"w5", {154, 873, 36, 36}},
        {"Set...", {190, 873, 48, 36}}, {"o1", {10, 909, 36, 36}},    {"o2", {46, 909, 36, 36}},
        {"o3", {82, 909, 36, 36}},      {"o4", {118, 909, 36, 36}},   {"o5", {154, 909, 36, 36}},
        {"Set...", {190, 909, 48, 36}}, {"Zoom", {238, 909, 48, 36}}, {"Pan", {286, 909, 48, 36}},
};

QList<PanelButton> designPanel()
{
    return QList<PanelButton>(std::begin(Panel), std::end(Panel));
}

// Where the program puts the panel in a window of the given size (the canvas
// reaching its bottom-left corner), in window coordinates scaled by the
// device pixel ratio: with the canvas's bottom-left corner, 60 pixels above
// its bottom as in a window maximized on a 1280 x 1024 screen, the layer
// block at the right edge when the window is too narrow for the design's
// arrangement (the widths here leave room for it beside the tools).
QList<PanelButton> placedPanel(const QSize &window, int ratio)
{
    constexpr int DesignCanvasBottom = 1005;
    const int layerShift = window.width() < 742 ? window.width() - 742 : 0;
    QList<PanelButton> placed;
    for (const PanelButton &button : Panel) {
        QRect rect = button.rect.translated(0, window.height() - DesignCanvasBottom);
        if (rect.left() >= 670)
            rect.translate(layerShift, 0);
        placed.append({button.caption, QRect(rect.topLeft() * ratio, rect.size() * ratio)});
    }
    return placed;
}

// The n-th button (from 0) with this caption.
QRect buttonRect(const char *caption, int n = 0)
{
    for (const PanelButton &button : Panel) {
        if (qstrcmp(button.caption, caption) == 0 && n-- == 0)
            return button.rect;
    }
    return {};
}

// The canvas under the panel is never compared: the two blocks of buttons.
const QList<QRect> PanelAreas = {QRect(10, 765, 324, 180), QRect(670, 765, 72, 180)};

// Where the pointer rests between steps, in window coordinates; away from the
// strokes, the panel and the zoomed or panned copies of the strokes.
const QPoint ParkingSpots[2] = {QPoint(1180, 130), QPoint(1180, 270)};

// The strokes, in window coordinates. They keep clear of the panel, of the
// parking spots and of each other except where S1 and S2 cross.
const QPoint S1From(60, 60), S1To(600, 380);    // layer 1, thin black, seen at every zoom
const QPoint S2From(150, 450), S2To(600, 250);  // layer 2, thin black, crosses S1
const QPoint S3From(900, 150), S3To(900, 600);  // layer 3, wide and translucent
const QPoint S4From(950, 680), S4To(1100, 680); // layer 3, drawn after panning
const QPoint S5From(300, 600), S5To(500, 650);  // layer 1, drawn after saving
const QPoint S6From(960, 420), S6To(1220, 560); // layer 2, undone and redone
const QPoint S7From(250, 620), S7To(780, 560);  // layer 2, before the program is killed
const QPoint S8From(700, 100), S8To(1000, 300); // before the program is ended by a signal

// Kills this many milliseconds after a stroke's release, to hit the journal
// while it writes.
// It gathers steps for a fifth of a second before it writes them. The last,
// -1, kills once the journal on the disk holds the stroke: it must be kept.
const int KillDelaysMs[] = {0, 150, 198, 202, 206, 210, 220, 260, -1};

// A thin stroke: 255 (the mouse's pressure) / 100 pixels wide, alpha 255.
constexpr double ThinHalfWidth = 1.3;
// After "w5" and "o4": 12 + 255 / 50 pixels wide, alpha 50 + 255 / 25.
constexpr double WideWidth = 12 + 255.0 / 50;
constexpr int WideGray = 255 - (50 + 255 / 25); // translucent black over white

bool isWhite(QRgb pixel)
{
    return (pixel & 0xffffff) == 0xffffff;
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

QString pointText(const QPoint &p)
{
    return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    double t = lengthSquared > 0 ? QPointF::dotProduct(p - a, ab) / lengthSquared : 0;
    t = qBound(0.0, t, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// The area a ring drawn at p can touch, with a margin.
QRect ringBox(const QPoint &p)
{
    return QRect(p - QPoint(11, 11), QSize(23, 23));
}

// True where the pointer ring, a circle of about 16 pixels, is drawn around p
// on a white background.
bool ringAt(const QImage &image, const QPoint &p)
{
    int onCircle = 0;
    for (int y = -11; y <= 11; ++y) {
        for (int x = -11; x <= 11; ++x) {
            const QPoint q = p + QPoint(x, y);
            if (!image.rect().contains(q) || !isDark(image.pixel(q)))
                continue;
            const double r = std::hypot(x + 0.5, y + 0.5);
            if (r < 4)
                return false;
            if (r >= 5 && r <= 10)
                ++onCircle;
        }
    }
    return onCircle >= 24;
}

// True where the pointer ring is drawn around p, at a device pixel ratio of
// ratio, over whatever lies under it: its circle is dark in nearly every
// direction from p. A stroke ending at p (or crossing it) is dark in one or
// two directions only, and a ring a few pixels away covers too few.
bool ringAround(const QImage &image, const QPoint &p, int ratio)
{
    int dark[8] = {};
    const int reach = 10 * ratio;
    for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) {
            const QPoint q = p + QPoint(x, y);
            const double r = std::hypot(x + 0.5, y + 0.5);
            if (r < 5 * ratio || r > reach || !image.rect().contains(q) || !isDark(image.pixel(q)))
                continue;
            const double turn = std::atan2(y + 0.5, x + 0.5) / (2 * M_PI) + 0.5; // 0..1
            ++dark[qBound(0, int(turn * 8), 7)];
        }
    }
    int directions = 0;
    for (const int count : dark)
        directions += count >= 2 * ratio;
    return directions >= 7;
}

bool allWhite(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!isWhite(image.pixel(x, y)))
                return false;
        }
    }
    return true;
}

bool excluded(const QPoint &p, const QList<QRect> &rects)
{
    for (const QRect &rect : rects) {
        if (rect.contains(p))
            return true;
    }
    return false;
}

// Kills a child when the test process dies, so that a crash or a timeout of
// the test leaves no X server behind.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

// Fails the current test function with the message a helper returned.
#define CHECK(expression) \
    do { \
        const QString message_ = (expression); \
        if (!message_.isEmpty()) \
            QFAIL(qPrintable(message_)); \
    } while (false)

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void windowOpensMaximized();
    void canvasIsWhiteUnderVisiblePanel();
    void ringFollowsPointer();
    void dragDrawsStrokeAtOnce();
    void secondLayerTakesStroke();
    void visibilityButtonHidesAndShowsLayer();
    void presetsSetWidthAndOpacity();
    void zoomMagnifiesAboutLayerOrigin();
    void panDragMovesView();
    void viewZoomsOutFitsRotatesAndMirrors();
    void eraserClearsStroke();
    void otherButtonsDrawNothing();
    void undoAndRedoStroke();
    void translucentCircleAndTapAreOneCoat();
    void menusOpenAndCloseWithKeyboard();
    void openRasterSavedAndOpenedAgain();
    void killedProgramRestoresPicture();
    void killDuringJournalWriteLosesAtMostThatStroke();
    void restoredWindowKeepsWholePanel();
    void exitFromFileMenuEndsWithZero();
    void exitKeepsWindowGeometry();
    void signalOnUntouchedPictureLeavesNothing_data();
    void signalOnUntouchedPictureLeavesNothing();
    void signalOnChangedPictureKeepsItForNextStart();
    void killedProgramOpensFileOnlyThroughQuestion();
    void scaleTwoShowsPanelAndSharpStroke();

private:
    struct Run
    {
        bool ok = false;
        QByteArray out;
        QString error;
    };

    Run run(const QString &program, const QStringList &arguments, int timeoutMs = ToolTimeoutMs);
    QString startDaemon(QProcess &process, const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment);
    void stop(QProcess &process);
    QString waitFor(const std::function<bool()> &condition, int timeoutMs, const QString &what);

    // Input and screenshots. Each waits for the screen or the X server to
    // show what it needs (see settle, park and drag) instead of sleeping.
    QString grab(QImage *image, const QString &window = QString());
    QString settle(const std::function<QString(const QImage &)> &ready, QImage *frame);
    QString park(QImage *frame = nullptr);
    QString click(const char *caption, int n = 0);
    QString clickAndPark(const char *caption, int n, QImage *frame);
    QString clickAndCompare(const char *caption, int n, const QImage &reference,
                            const QString &what, QImage *frame = nullptr);
    QString drag(const QPoint &from, const QPoint &to, int spacing = 5, int button = 1);
    QString waitForPointerThawed();
    struct Popup
    {
        QString window;
        QRect geometry;
    };
    QList<Popup> popups();
    QString answerFileDialog(const QString &title, const QString &typed);
    QString questionBox();
    QString answerQuestion(const QString &what, const QString &key);

    QRect canvasArea() const;
    QStringList journals() const;
    QList<QRgb> journalPixels(const QPoint &p) const;
    QString waitForJournalChange(const QPoint &p, const QList<QRgb> &before);
    QList<QPair<QString, QSize>> programWindows(const QProcess *process = nullptr);
    QString killAndRestore(const QStringList &arguments = {});
    QString startProgram();
    QString endBySignal(int signalNumber);
    QList<QRect> excludedAreas() const;
    QString panelShown(const QImage &frame, const QList<PanelButton> &panel,
                       const QPoint &origin) const;
    QString compareMapped(const QImage &result, const QImage &reference,
                          const std::function<QPoint(const QPoint &)> &viewMap,
                          const QString &what) const;
    QString compareUnmoved(const QImage &result, const QImage &reference, const QString &what) const;
    QString verifyStroke(const QImage &before, const QImage &after, const QPoint &from,
                         const QPoint &to, double halfWidth, int maxCoreGray) const;

    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_environment; // DISPLAY set, no platform forced
    QProcess m_server;
    xcb_connection_t *m_x = nullptr; // to the server, for what xdotool cannot ask
    QProcess m_windowManager;
    QProcess m_program;
    QProcess m_scaled; // the program again, at a device pixel ratio of 2
    QString m_display;
    QString m_window; // the main window's X id
    QSize m_windowSize;
    QPoint m_windowOrigin; // on the screen
    int m_canvasTop = -1;  // window y of the canvas's first row, below the menu bar
    int m_parked = -1;     // index into ParkingSpots of the ring's place, -1 before the first
    int m_ratio = 1;       // the device pixel ratio of the program behind m_window
    QImage m_lastFrame;    // saved where a step fails
    QString m_brokenStep;

    // Frames kept for later steps.
    QImage m_afterS1;
    QImage m_afterS2;
    QImage m_withStrokes;
};

EndToEndTest::Run EndToEndTest::run(const QString &program, const QStringList &arguments,
                                    int timeoutMs)
{
    Run result;
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setChildProcessModifier(dieWithParent);
    process.start(program, arguments);
    const QString command = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    if (!process.waitForStarted(timeoutMs)) {
        result.error = QStringLiteral("could not start %1: %2").arg(command, process.errorString());
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        result.error = QStringLiteral("%1 did not finish within %2 ms").arg(command).arg(timeoutMs);
        return result;
    }
    result.out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.error = QStringLiteral("%1 failed (exit code %2): %3")
                               .arg(command)
                               .arg(process.exitCode())
                               .arg(QString::fromLocal8Bit(process.readAllStandardError()));
        return result;
    }
    result.ok = true;
    return result;
}

QString EndToEndTest::startDaemon(QProcess &process, const QString &program,
                                  const QStringList &arguments,
                                  const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier(dieWithParent);
    process.setWorkingDirectory(m_home->path());
    process.start(program, arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        return QStringLiteral("could not start %1: %2").arg(program, process.errorString());
    return {};
}

void EndToEndTest::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QString EndToEndTest::waitFor(const std::function<bool()> &condition, int timeoutMs,
                              const QString &what)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(timeoutMs))
            return QStringLiteral("timed out after %1 ms waiting for %2").arg(timeoutMs).arg(what);
        QTest::qWait(20);
    }
    return {};
}

// A screenshot of the main window (or of another window), as the X server has it.
QString EndToEndTest::grab(QImage *image, const QString &window)
{
    const Run shot = run(QStringLiteral("import"),
                         {QStringLiteral("-silent"), QStringLiteral("-window"),
                          window.isEmpty() ? m_window : window, QStringLiteral("ppm:-")});
    if (!shot.ok)
        return shot.error;
    QImage loaded;
    if (!loaded.loadFromData(shot.out, "PPM"))
        return QStringLiteral("import gave no readable image (%1 bytes)").arg(shot.out.size());
    *image = loaded.convertToFormat(QImage::Format_RGB32);
    if (window.isEmpty())
        m_lastFrame = *image;
    return {};
}

// Takes screenshots until one is ready (ready returns no message) and the next
// one is the same: the screen has then settled in the state asked for.
QString EndToEndTest::settle(const std::function<QString(const QImage &)> &ready, QImage *frame)
{
    QElapsedTimer timer;
    timer.start();
    QImage previous;
    QString notReady = QStringLiteral("no screenshot yet");
    while (!timer.hasExpired(SettleTimeoutMs)) {
        QImage current;
        const QString error = grab(&current);
        if (!error.isEmpty())
            return error;
        notReady = ready(current);
        if (notReady.isEmpty() && current == previous) {
            if (frame)
                *frame = current;
            return {};
        }
        previous = notReady.isEmpty() ? current : QImage();
    }
    return QStringLiteral("the screen did not settle within %1 ms: %2")
            .arg(SettleTimeoutMs)
            .arg(notReady);
}

// Moves the pointer to the other parking spot and waits for the ring there
// and for a still screen. X delivers input in order, so once the ring has
// reached the spot every input sent before it has been handled and painted.
QString EndToEndTest::park(QImage *frame)
{
    const int next = m_parked == 0 ? 1 : 0;
    const QPoint spot = ParkingSpots[next];
    const Run move = run(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                          QString::number(spot.x()), QString::number(spot.y())});
    if (!move.ok)
        return move.error;
    const QString error = settle(
            [&](const QImage &image) {
                return ringAt(image, spot)
                        ? QString()
                        : QStringLiteral("no pointer ring at %1, where the pointer is")
                                  .arg(pointText(spot));
            },
            frame);
    if (error.isEmpty())
        m_parked = next;
    return error;
}

QString EndToEndTest::click(const char *caption, int n)
{
    const QRect rect = buttonRect(caption, n);
    if (rect.isNull())
        return QStringLiteral("no panel button \"%1\"").arg(QLatin1String(caption));
    const QPoint centre = rect.center();
    const Run clicked = run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                             QString::number(centre.x()), QString::number(centre.y()),
                             QStringLiteral("click"), QStringLiteral("1")});
    return clicked.ok ? waitForPointerThawed() : clicked.error;
}

// Waits until no other client's grab freezes the pointer. openbox takes a
// press on a window with a synchronous grab (to focus and raise the window)
// and passes it on when it gets to it; meanwhile the server holds the
// pointer's input. xdotool's moves are warps, which move the pointer at once
// even then and are lost to the program: a slow window manager would make a
// drag draw straight from its press to wherever the pointer is next. A grab
// of our own is refused as "frozen" exactly while that lasts (and as
// "already grabbed" while the program holds the press).
QString EndToEndTest::waitForPointerThawed()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
    return waitFor(
            [&] {
                xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
                        m_x,
                        xcb_grab_pointer(m_x, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                        nullptr);
                const int status = reply ? reply->status : -1;
                std::free(reply);
                if (status == XCB_GRAB_STATUS_SUCCESS) {
                    xcb_ungrab_pointer(m_x, XCB_CURRENT_TIME);
                    xcb_flush(m_x);
                }
                return status != XCB_GRAB_STATUS_FROZEN;
            },
            SettleTimeoutMs, QStringLiteral("the window manager to pass a press on"));
}

QString EndToEndTest::clickAndPark(const char *caption, int n, QImage *frame)
{
    const QString error = click(caption, n);
    return error.isEmpty() ? park(frame) : error;
}

// Clicks a panel button and checks that the settled screen shows the canvas
// as reference does; the screenshot goes to frame where one is given.
QString EndToEndTest::clickAndCompare(const char *caption, int n, const QImage &reference,
                                      const QString &what, QImage *frame)
{
    QImage shown;
    QString error = clickAndPark(caption, n, &shown);
    if (error.isEmpty())
        error = compareUnmoved(shown, reference, what);
    if (frame)
        *frame = shown;
    return error;
}

// Presses the button (1 left, 2 middle, 3 right) at from, moves to to in
// steps of about spacing pixels (one step where spacing is 0) and releases
// there. Each part waits for what the next one needs: the moves for the
// window manager to pass the press on (see waitForPointerThawed), the
// release for the program to show the pointer ring where the last move went,
// so that every move has been handled with the button held. Steps that
// compare the screen park afterwards.
QString EndToEndTest::drag(const QPoint &from, const QPoint &to, int spacing, int button)
{
    const auto moveTo = [this](const QPoint &p) {
        return QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                           QString::number(p.x()), QString::number(p.y())};
    };
    const Run pressed = run(QStringLiteral("xdotool"),
                            moveTo(from) << QStringLiteral("mousedown") << QString::number(button));
    QString error = pressed.ok ? waitForPointerThawed() : pressed.error;
    if (error.isEmpty()) {
        QStringList moves;
        const QPointF delta = to - from;
        const int steps
                = spacing > 0 ? qMax(1, int(std::hypot(delta.x(), delta.y()) / spacing)) : 1;
        for (int i = 1; i <= steps; ++i)
            moves << moveTo((QPointF(from) + delta * i / steps).toPoint());
        const Run moved = run(QStringLiteral("xdotool"), moves);
        error = moved.ok ? QString() : moved.error;
    }
    if (error.isEmpty())
        error = settle(
                [&](const QImage &image) {
                    return ringAround(image, to, m_ratio)
                            ? QString()
                            : QStringLiteral("no pointer ring at %1, where the drag's last move "
                                             "went with the button held")
                                      .arg(pointText(to));
                },
                nullptr);
    // Released even where the moves went wrong, so that no button stays held
    // for the steps after this one.
    const Run released
            = run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QString::number(button)});
    if (error.isEmpty() && !released.ok)
        error = released.error;
    return error;
}

// The program's visible popups (its menus): override-redirect windows other
// than the main window, with their X ids and screen geometry.
QList<EndToEndTest::Popup> EndToEndTest::popups()
{
    QList<Popup> found;
    const Run windows = run(QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--all"),
                             QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(m_program.processId()), QStringLiteral("--name"),
                             QStringLiteral(".*")});
    // xdotool search exits with 1 when it finds nothing.
    for (const QByteArray &id : windows.out.split('\n')) {
        const QString window = QString::fromLatin1(id.trimmed());
        if (window.isEmpty() || window == m_window)
            continue;
        const Run info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        const QString text = QString::fromLatin1(info.out);
        if (!info.ok || !text.contains(QStringLiteral("Override Redirect State: yes")))
            continue;
        const auto number = [&](const char *label) {
            return QRegularExpression(QLatin1String(label) + QStringLiteral(": +(-?\\d+)"))
                    .match(text)
                    .captured(1)
                    .toInt();
        };
        found.append({window,
                      QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                            number("Width"), number("Height"))});
    }
    return found;
}

// Waits for the program's file dialog of this title, types a name into its
// name field (none: keeps the proposed one), presses Return and waits for the
// dialog to close.
QString EndToEndTest::answerFileDialog(const QString &title, const QString &typed)
{
    QString dialog;
    const QString found = waitFor(
            [&] {
                const Run search
                        = run(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--all"),
                               QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(m_program.processId()), QStringLiteral("--name"),
                               QStringLiteral("^%1$").arg(title)});
                dialog = QString::fromLatin1(search.out.split('\n').value(0).trimmed());
                return !dialog.isEmpty();
            },
            SettleTimeoutMs, QStringLiteral("the dialog \"%1\"").arg(title));
    if (!found.isEmpty())
        return found;
    // The window manager gives the new dialog the focus.
    Run typing;
    if (!typed.isEmpty()) {
        // The name field has the focus, its text selected: typing replaces it.
        typing = run(QStringLiteral("xdotool"),
                     {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
                      QStringLiteral("--delay"), QStringLiteral("20"), typed});
        if (!typing.ok)
            return typing.error;
    }
    // The first Return may only close the name's completion list.
    const auto gone = [&] {
        const Run search = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(m_program.processId()), QStringLiteral("--name"),
                                QStringLiteral("^%1$").arg(title)});
        return search.out.trimmed().isEmpty();
    };
    for (int attempt = 0; attempt < 3 && !gone(); ++attempt) {
        const Run pressed
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        if (!pressed.ok)
            return pressed.error;
        waitFor(gone, 2000, QString());
    }
    return gone() ? QString()
                  : QStringLiteral("the dialog \"%1\" did not close on Return").arg(title);
}

// A question box of the program over its main window, or none.
QString EndToEndTest::questionBox()
{
    for (const auto &window : programWindows()) {
        if (window.first != m_window)
            return window.first;
    }
    return QString();
}

// Waits for a question box (what it asks, for the message), answers it with
// a key and waits for it to go.
QString EndToEndTest::answerQuestion(const QString &what, const QString &key)
{
    QString box;
    QString error = waitFor(
            [&] {
                box = questionBox();
                return !box.isEmpty() || m_program.state() == QProcess::NotRunning;
            },
            SettleTimeoutMs, what);
    if (!error.isEmpty())
        return error;
    if (box.isEmpty())
        return QStringLiteral("the program ended instead of asking %1").arg(what);
    const Run answered = run(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box,
                              QStringLiteral("key"), key});
    if (!answered.ok)
        return answered.error;
    return waitFor([&] { return questionBox() != box || m_program.state() != QProcess::Running; },
                   SettleTimeoutMs, QStringLiteral("%1 to go").arg(what));
}

// The recovery journals the program keeps in its data location.
QStringList EndToEndTest::journals() const
{
    QStringList found;
    QDirIterator it(m_home->filePath(QStringLiteral("data")), {QStringLiteral("*.journal")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Every layer's pixel at window point p (zoom 1, not panned) in the picture
// the journal on the disk holds, as a kill now would leave it; empty while
// there is no readable journal.
QList<QRgb> EndToEndTest::journalPixels(const QPoint &p) const
{
    const QStringList found = journals();
    if (found.size() != 1)
        return {};
    JournalReader reader(found.first());
    if (reader.read() == JournalReader::Unusable)
        return {};
    const QPoint at = p - canvasArea().topLeft();
    QList<QRgb> pixels;
    for (const QImage &layer : reader.picture().layers)
        pixels.append(layer.rect().contains(at) ? layer.pixel(at) : 0);
    return pixels;
}

// Waits until the journal's picture has changed at p from before: the step
// that changed it is on the disk. The writer syncs in its own time, which a
// loaded machine stretches; a kill after this must keep the step.
QString EndToEndTest::waitForJournalChange(const QPoint &p, const QList<QRgb> &before)
{
    return waitFor(
            [&] {
                const QList<QRgb> now = journalPixels(p);
                return !now.isEmpty() && now != before;
            },
            SettleTimeoutMs,
            QStringLiteral("the journal to hold the stroke at %1").arg(pointText(p)));
}

// The program's visible windows titled "Nibora" (the main window and any
// question box over it), with their sizes. Qt's own one-pixel helper window
// is left out.
QList<QPair<QString, QSize>> EndToEndTest::programWindows(const QProcess *process)
{
    QList<QPair<QString, QSize>> windows;
    const Run search = run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--all"),
                            QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number((process ? process : &m_program)->processId()),
                            QStringLiteral("--name"), QStringLiteral("^Nibora$")});
    for (const QByteArray &id : search.out.split('\n')) {
        const QString window = QString::fromLatin1(id.trimmed());
        if (window.isEmpty())
            continue;
        const Run info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        const QString text = QString::fromLatin1(info.out);
        const auto number = [&](const char *label) {
            return QRegularExpression(QLatin1String(label) + QStringLiteral(": +(-?\\d+)"))
                    .match(text)
                    .captured(1)
                    .toInt();
        };
        const QSize size(number("Width"), number("Height"));
        if (size.width() > 1 && size.height() > 1)
            windows.append({window, size});
    }
    return windows;
}

// Kills the program as a crash would (if it still runs), starts it again,
// answers the recovery question with Return (Restore is its default) and
// waits for the maximized window.
QString EndToEndTest::killAndRestore(const QStringList &arguments)
{
    // (A process id of 0 would be the whole process group, this test's too.)
    if (m_program.state() == QProcess::Running && m_program.processId() > 0) {
        ::kill(pid_t(m_program.processId()), SIGKILL);
        if (!m_program.waitForFinished(SettleTimeoutMs))
            return QStringLiteral("the program did not die of SIGKILL");
    }
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QString error = startDaemon(m_program, QStringLiteral(NIBORA_BINARY), arguments, environment);
    if (!error.isEmpty())
        return error;

    QString prompt, main;
    error = waitFor(
            [&] {
                for (const auto &window : programWindows()) {
                    if (window.second != m_windowSize)
                        prompt = window.first;
                }
                return !prompt.isEmpty() || m_program.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("the question to restore the picture"));
    if (!error.isEmpty())
        return error;
    const Run answered = run(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), prompt,
                              QStringLiteral("key"), QStringLiteral("Return")});
    if (!answered.ok)
        return answered.error;
    // The question gone, the main window is there (with the next question
    // over it where a FILE is to open).
    error = waitFor(
            [&] {
                main.clear();
                bool asking = false;
                for (const auto &window : programWindows()) {
                    if (window.first == prompt)
                        asking = true;
                    else if (window.second == m_windowSize)
                        main = window.first;
                }
                if (asking)
                    main.clear();
                return !main.isEmpty() || m_program.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("the window after the picture was restored"));
    if (!error.isEmpty())
        return error;
    if (m_program.state() != QProcess::Running)
        return QStringLiteral("the program ended after the restore");
    m_window = main;
    m_parked = -1;
    return {};
}

// Starts the program again, without a FILE, and waits for its maximized
// window and its journal: nothing is offered.
QString EndToEndTest::startProgram()
{
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QString error = startDaemon(m_program, QStringLiteral(NIBORA_BINARY), {}, environment);
    if (!error.isEmpty())
        return error;
    QString main;
    error = waitFor(
            [&] {
                const auto windows = programWindows();
                main = windows.size() == 1 && windows.first().second == m_windowSize
                        ? windows.first().first
                        : QString();
                return (!main.isEmpty() && journals().size() == 1)
                        || m_program.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("the window and its journal"));
    if (!error.isEmpty())
        return error;
    if (m_program.state() != QProcess::Running)
        return QStringLiteral("the program ended as it started");
    m_window = main;
    m_parked = -1;
    return {};
}

// Sends the program a signal and waits for it to end.
QString EndToEndTest::endBySignal(int signalNumber)
{
    if (m_program.state() != QProcess::Running || m_program.processId() <= 0)
        return QStringLiteral("the program is not running");
    ::kill(pid_t(m_program.processId()), signalNumber);
    if (!m_program.waitForFinished(SettleTimeoutMs))
        return QStringLiteral("the program did not end on signal %1").arg(signalNumber);
    if (m_program.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program died of signal %1 instead of ending").arg(signalNumber);
    return {};
}

// The canvas in window coordinates: the window below the menu bar.
QRect EndToEndTest::canvasArea() const
{
    return QRect(0, m_canvasTop, m_windowSize.width(), m_windowSize.height() - m_canvasTop);
}

// What a frame shows besides the canvas's layers: the panel, and the ring at
// one of the parking spots.
QList<QRect> EndToEndTest::excludedAreas() const
{
    QList<QRect> areas = PanelAreas;
    for (const QPoint &spot : ParkingSpots)
        areas << ringBox(spot);
    return areas;
}

// compareMapped() where the view has not moved: each point against itself.
QString EndToEndTest::compareUnmoved(const QImage &result, const QImage &reference,
                                     const QString &what) const
{
    return compareMapped(
            result, reference, [](const QPoint &q) { return q; }, what);
}

// Checks result(canvas + q) == reference(canvas + viewMap(q)) for every view
// point q whose two pixels show the layers (not the panel, not the ring), and
// that the reference pixels compared include enough of the strokes.
QString EndToEndTest::compareMapped(const QImage &result, const QImage &reference,
                                    const std::function<QPoint(const QPoint &)> &viewMap,
                                    const QString &what) const
{
    const QRect canvas = canvasArea();
    const QPoint origin = canvas.topLeft();
    const QList<QRect> ignored = excludedAreas();
    int mismatches = 0;
    int darkCompared = 0;
    QString first;
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            const QPoint p(x, y);
            if (excluded(p, ignored))
                continue;
            const QPoint source = origin + viewMap(p - origin);
            if (!canvas.contains(source) || excluded(source, ignored))
                continue;
            const QRgb expected = reference.pixel(source);
            if (isDark(expected))
                ++darkCompared;
            if ((result.pixel(p) & 0xffffff) != (expected & 0xffffff)) {
                if (mismatches++ == 0)
                    first = QStringLiteral("window pixel %1 is #%2, expected #%3 from %4")
                                    .arg(pointText(p))
                                    .arg(result.pixel(p) & 0xffffff, 6, 16, QLatin1Char('0'))
                                    .arg(expected & 0xffffff, 6, 16, QLatin1Char('0'))
                                    .arg(pointText(source));
            }
        }
    }
    if (mismatches > 0)
        return QStringLiteral("%1: %2 pixels differ; the first: %3")
                .arg(what)
                .arg(mismatches)
                .arg(first);
    if (darkCompared < 200)
        return QStringLiteral("%1: only %2 stroke pixels compared").arg(what).arg(darkCompared);
    return {};
}

// The stroke from..to (window coordinates) is on screen: dark along its whole
// length, and every pixel that changed since before lies on it, so no trail
// and no stale ring is left anywhere.
QString EndToEndTest::verifyStroke(const QImage &before, const QImage &after, const QPoint &from,
                                   const QPoint &to, double halfWidth, int maxCoreGray) const
{
    const QPointF a(from), b(to);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    for (double t = 3; t <= length - 3; t += 2) {
        const QPointF p = a + (b - a) * (t / length);
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                darkest = qMin(darkest, qGray(after.pixel(p.toPoint() + QPoint(dx, dy))));
        }
        if (darkest > maxCoreGray)
            return QStringLiteral("no stroke on screen at %1 of the drag %2..%3 (gray %4)")
                    .arg(pointText(p.toPoint()), pointText(from), pointText(to))
                    .arg(darkest);
    }

    const QRect canvas = canvasArea();
    const QList<QRect> ignored = excludedAreas();
    const double tolerance = halfWidth * 1.5 + 2;
    int strays = 0;
    QString first;
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            const QPoint p(x, y);
            if (after.pixel(p) == before.pixel(p) || excluded(p, ignored))
                continue;
            if (distanceToSegment(p, a, b) <= tolerance)
                continue;
            if (strays++ == 0)
                first = pointText(p);
        }
    }
    if (strays > 0)
        return QStringLiteral("%1 pixels changed away from the drag %2..%3, the first at %4")
                .arg(strays)
                .arg(pointText(from), pointText(to), first);

    // The ring left the spot where it rested before the drag, and nothing of
    // it is left there.
    const QPoint left = ParkingSpots[m_parked == 0 ? 1 : 0];
    if (!allWhite(after, ringBox(left)))
        return QStringLiteral("a stale ring is still shown at %1").arg(pointText(left));
    return {};
}

void EndToEndTest::initTestCase()
{
    QStringList missing;
    for (const char *tool :
         {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xmessage", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing << QLatin1String(tool);
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("missing X tools: %1 (scripts/install-deps.sh installs "
                                       "them: xvfb openbox xdotool x11-utils imagemagick)")
                                .arg(missing.join(QStringLiteral(", ")))));
    QVERIFY2(QFileInfo(QStringLiteral(NIBORA_BINARY)).isExecutable(),
             "the program " NIBORA_BINARY " is not built");

    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const char *dir : {"config", "cache", "runtime", "data"})
        QVERIFY(QDir(m_home->path()).mkpath(QLatin1String(dir)));
    QFile::setPermissions(m_home->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The children see a clean desktop session of their own: no platform
    // forced (the tests' offscreen setting is for the unit tests), no other
    // display, settings in a fresh home.
    m_environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "QT_QPA_OFFSCREEN_NO_GLX", "QT_QPA_PLATFORMTHEME",
                             "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_STYLE_OVERRIDE",
                             "WAYLAND_DISPLAY", "XAUTHORITY", "DISPLAY"})
        m_environment.remove(QLatin1String(name));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                         m_home->filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                         m_home->filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                         m_home->filePath(QStringLiteral("runtime")));

    // The server writes its display number once it accepts connections.
    CHECK(startDaemon(m_server, QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                       QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"), QStringLiteral("-noreset")},
                      m_environment));
    QByteArray number;
    CHECK(waitFor(
            [&] {
                m_server.waitForReadyRead(50);
                number += m_server.readAllStandardOutput();
                return number.contains('\n') || m_server.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("Xvfb to report its display")));
    QVERIFY2(number.trimmed().toInt() >= 0 && !number.trimmed().isEmpty(),
             qPrintable(QStringLiteral("Xvfb did not start: %1")
                                .arg(QString::fromLocal8Bit(m_server.readAllStandardError()))));
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    m_x = xcb_connect(qPrintable(m_display), nullptr);
    QVERIFY2(!xcb_connection_has_error(m_x), "cannot connect to Xvfb");
    m_environment.insert(QStringLiteral("DISPLAY"), m_display);

    // A window manager, as on any desktop: without one there is no maximized
    // window. It has set itself up once it manages a window; one that maps
    // while openbox is still starting can stay unmanaged and unmapped, so a
    // probe that is not taken within a few seconds is replaced by a new one.
    CHECK(startDaemon(m_windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
                      m_environment));
    const auto managedClients = [this] {
        const Run list = run(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
        return list.ok && list.out.contains("0x");
    };
    QElapsedTimer starting;
    starting.start();
    bool managed = false;
    while (!managed && !starting.hasExpired(StartTimeoutMs)) {
        QProcess probe;
        CHECK(startDaemon(
                probe, QStringLiteral("xmessage"),
                {QStringLiteral("-name"), QStringLiteral("probe"), QStringLiteral("probe")},
                m_environment));
        managed = waitFor(managedClients, 3000, QStringLiteral("the probe")).isEmpty();
        stop(probe);
    }
    QVERIFY2(managed, "openbox did not manage a window within 30 s");
    CHECK(waitFor([&] { return !managedClients(); }, StartTimeoutMs,
                  QStringLiteral("the probe window to go")));
}

void EndToEndTest::init()
{
    if (!m_brokenStep.isEmpty())
        QFAIL(qPrintable(QStringLiteral("not run: the step %1 failed").arg(m_brokenStep)));
}

void EndToEndTest::cleanup()
{
    if (!QTest::currentTestFailed() || !m_brokenStep.isEmpty())
        return;
    m_brokenStep = QLatin1String(QTest::currentTestFunction());
    if (!m_lastFrame.isNull()) {
        const QString path
                = QDir::current().absoluteFilePath(QStringLiteral("e2e-%1.png").arg(m_brokenStep));
        if (m_lastFrame.save(path))
            qInfo("last screenshot: %s", qPrintable(path));
    }
    const QByteArray errors = m_program.readAllStandardError();
    if (!errors.isEmpty())
        qInfo("the program's error output: %s", errors.constData());
}

void EndToEndTest::cleanupTestCase()
{
    stop(m_program);
    stop(m_scaled);
    stop(m_windowManager);
    if (m_x)
        xcb_disconnect(m_x);
    stop(m_server);
}

void EndToEndTest::windowOpensMaximized()
{
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    CHECK(startDaemon(m_program, QStringLiteral(NIBORA_BINARY), {}, environment));

    // Its window, found by the program's process id and its title.
    CHECK(waitFor(
            [this] {
                const Run search = run(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--all"),
                                        QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(m_program.processId()),
                                        QStringLiteral("--name"), QStringLiteral("^Nibora$")});
                m_window = QString::fromLatin1(search.out.split('\n').value(0).trimmed());
                return !m_window.isEmpty() || m_program.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("a window titled \"Nibora\"")));
    QVERIFY2(m_program.state() == QProcess::Running, "the program ended before showing a window");

    const Run name = run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_NAME")});
    QVERIFY2(name.ok, qPrintable(name.error));
    QCOMPARE(name.out.trimmed(), QByteArray("_NET_WM_NAME(UTF8_STRING) = \"Nibora\""));

    // Its class matches the desktop entry's StartupWMClass, and it carries the
    // window icon for the task bar.
    const Run identity = run(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), m_window, QStringLiteral("WM_CLASS"),
                              QStringLiteral("_NET_WM_ICON")});
    QVERIFY2(identity.ok, qPrintable(identity.error));
    QVERIFY2(identity.out.contains("WM_CLASS(STRING) = \"nibora\", \"nibora\""),
             identity.out.constData());
    QVERIFY2(identity.out.contains("_NET_WM_ICON(CARDINAL) = \tIcon ("),
             identity.out.left(200).constData());

    // Maximized: the window manager knows it so, and the window fills the
    // screen but for the frame the window manager draws around it.
    QString state;
    CHECK(waitFor(
            [&] {
                const Run states
                        = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_STATE"),
                               QStringLiteral("_NET_FRAME_EXTENTS")});
                state = QString::fromLatin1(states.out);
                return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                        && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"))
                        && state.contains(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) ="));
            },
            StartTimeoutMs, QStringLiteral("the window to be maximized")));
    const QRegularExpression extentsPattern(
            QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"));
    const QRegularExpressionMatch extents = extentsPattern.match(state);
    QVERIFY2(extents.hasMatch(), qPrintable(state));
    const QSize expected(ScreenWidth - extents.captured(1).toInt() - extents.captured(2).toInt(),
                         ScreenHeight - extents.captured(3).toInt() - extents.captured(4).toInt());

    QPoint origin;
    const auto geometry = [&] {
        const Run info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window});
        const QString text = QString::fromLatin1(info.out);
        const auto number = [&](const char *label) {
            return QRegularExpression(QLatin1String(label) + QStringLiteral(": +(-?\\d+)"))
                    .match(text)
                    .captured(1)
                    .toInt();
        };
        origin = QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"));
        return QSize(number("Width"), number("Height"));
    };
    CHECK(waitFor([&] { return geometry() == expected; }, StartTimeoutMs,
                  QStringLiteral("the window to fill the screen")));
    m_windowSize = geometry();
    m_windowOrigin = origin;
    QCOMPARE(m_windowOrigin, QPoint(extents.captured(1).toInt(), extents.captured(3).toInt()));
    // The tool panel needs this much.
    QVERIFY(m_windowSize.width() >= 742 && m_windowSize.height() >= 945);
}

void EndToEndTest::canvasIsWhiteUnderVisiblePanel()
{
    QImage frame;
    CHECK(park(&frame));
    QCOMPARE(frame.size(), m_windowSize);

    // The canvas begins below the menu bar, with the first white row.
    const auto whiteRow = [&](int y) {
        for (int x = 300; x < 1100; ++x) {
            if (!isWhite(frame.pixel(x, y)))
                return false;
        }
        return true;
    };
    m_canvasTop = 0;
    while (m_canvasTop < 80 && !whiteRow(m_canvasTop))
        ++m_canvasTop;
    QVERIFY2(m_canvasTop > 10 && m_canvasTop < 80,
             qPrintable(QStringLiteral("no menu bar above the canvas (canvas from y %1)")
                                .arg(m_canvasTop)));

    // White everywhere but under the panel and the ring, which is where the
    // pointer is and nowhere else.
    QList<QRect> ignored = PanelAreas;
    ignored << ringBox(ParkingSpots[m_parked]);
    const QRect canvas = canvasArea();
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            if (!excluded(QPoint(x, y), ignored) && !isWhite(frame.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("the new canvas is not white at %1: #%2")
                                         .arg(pointText(QPoint(x, y)))
                                         .arg(frame.pixel(x, y) & 0xffffff, 6, 16)));
        }
    }

    // Every panel button is drawn over the canvas, at the design's place.
    CHECK(panelShown(frame, designPanel(), QPoint(0, 0)));
}

// Every button is drawn where the list says, inside the window: its dark
// caption and a face that is not the canvas's white (the "V" buttons of
// visible layers are white, inside their frame).
QString EndToEndTest::panelShown(const QImage &frame, const QList<PanelButton> &panel,
                                 const QPoint &origin) const
{
    for (const PanelButton &button : panel) {
        const QRect rect = button.rect.translated(origin);
        if (!frame.rect().contains(rect))
            return QStringLiteral("the panel button \"%1\" at %2 is outside the window")
                    .arg(QLatin1String(button.caption), pointText(rect.topLeft()));
        const QRect inner = rect.adjusted(3, 3, -3, -3);
        int white = 0;
        int dark = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                white += isWhite(frame.pixel(x, y));
                dark += isDark(frame.pixel(x, y));
            }
        }
        int frameDark = 0; // the outline, just inside the button's rectangle
        for (int x = rect.left() + 3; x < rect.right() - 3; ++x)
            frameDark += !isWhite(frame.pixel(x, rect.top()))
                    + !isWhite(frame.pixel(x, rect.bottom()));
        const int area = inner.width() * inner.height();
        const bool face
                = qstrcmp(button.caption, "V") == 0 ? frameDark > rect.width() : white < area / 2;
        if (!face || dark < 10)
            return QStringLiteral("the panel button \"%1\" at %2 is not visible")
                    .arg(QLatin1String(button.caption), pointText(rect.topLeft()));
    }
    return {};
}

void EndToEndTest::ringFollowsPointer()
{
    for (int i = 0; i < 2; ++i) {
        QImage frame;
        CHECK(park(&frame));
        const QPoint other = ParkingSpots[m_parked == 0 ? 1 : 0];
        QVERIFY2(allWhite(frame, ringBox(other)),
                 qPrintable(QStringLiteral("the ring stayed behind at %1").arg(pointText(other))));
    }
}

void EndToEndTest::dragDrawsStrokeAtOnce()
{
    QImage before;
    CHECK(settle([](const QImage &) { return QString(); }, &before));
    CHECK(drag(S1From, S1To));
    CHECK(park(&m_afterS1));
    CHECK(verifyStroke(before, m_afterS1, S1From, S1To, ThinHalfWidth, 64));
}

void EndToEndTest::secondLayerTakesStroke()
{
    // Choosing a layer shows nothing new.
    QImage selected;
    CHECK(clickAndCompare("L2", 0, m_afterS1, QStringLiteral("after choosing L2"), &selected));

    // Long steps, as from a quick hand: each segment reaches well beyond the
    // ring's area at either end, so only a repaint of the segment shows it.
    CHECK(drag(S2From, S2To, 30));
    CHECK(park(&m_afterS2));
    CHECK(verifyStroke(selected, m_afterS2, S2From, S2To, ThinHalfWidth, 64));
}

void EndToEndTest::visibilityButtonHidesAndShowsLayer()
{
    // A button's face: its mean gray inside the border.
    const auto face = [](const QImage &frame, const QRect &rect) {
        const QRect inner = rect.adjusted(4, 4, -4, -4);
        double sum = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x)
                sum += qGray(frame.pixel(x, y));
        }
        return sum / (inner.width() * inner.height());
    };
    const QRect button = buttonRect("V", 1);
    const QRect untouched = buttonRect("V", 0);

    // Hidden: the screen is as before the second stroke, and the button grey.
    QImage hidden;
    CHECK(clickAndCompare("V", 1, m_afterS1, QStringLiteral("with layer 2 hidden"), &hidden));
    const double grey = face(hidden, button);
    QVERIFY2(grey > 100 && grey < 180,
             qPrintable(QStringLiteral("the visibility button of a hidden layer is not grey: %1")
                                .arg(grey)));

    // Shown again: the stroke is back, and the button white.
    QImage shown;
    CHECK(clickAndCompare("V", 1, m_afterS2, QStringLiteral("with layer 2 shown again"), &shown));
    // White, as the buttons of the other visible layers.
    const double white = face(shown, button);
    QVERIFY2(white > 243 && std::abs(white - face(shown, untouched)) < 1,
             qPrintable(QStringLiteral("the visibility button of a shown layer is not white: %1")
                                .arg(white)));
}

void EndToEndTest::presetsSetWidthAndOpacity()
{
    QImage before;
    CHECK(clickAndPark("L3", 0, nullptr));
    CHECK(clickAndPark("w5", 0, nullptr));
    CHECK(clickAndPark("o4", 0, &before));
    // One move only: the program paints one segment per move, and segments of
    // a translucent stroke overlap and darken where they join.
    CHECK(drag(S3From, S3To, 0));
    CHECK(park(&m_withStrokes));
    CHECK(verifyStroke(before, m_withStrokes, S3From, S3To, WideWidth / 2, WideGray + 4));

    // Across the vertical stroke: its width, and its gray where fully covered.
    for (int y = S3From.y() + 20; y <= S3To.y() - 20; y += 25) {
        int covered = 0;
        for (int x = S3From.x() - 20; x <= S3From.x() + 20; ++x)
            covered += qGray(m_withStrokes.pixel(x, y)) < (255 + WideGray) / 2;
        const int core = qGray(m_withStrokes.pixel(S3From.x(), y));
        QVERIFY2(std::abs(covered - WideWidth) <= 2,
                 qPrintable(QStringLiteral("the stroke is %1 pixels wide at y %2, not about %3")
                                    .arg(covered)
                                    .arg(y)
                                    .arg(WideWidth)));
        QVERIFY2(std::abs(core - WideGray) <= 4,
                 qPrintable(QStringLiteral("the stroke's gray is %1 at y %2, not about %3")
                                    .arg(core)
                                    .arg(y)
                                    .arg(WideGray)));
    }

    const QString shots = qEnvironmentVariable("NIBORA_E2E_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(m_withStrokes.save(QDir(shots).filePath(QStringLiteral("nibora-window.png"))));

    // Back to the start values for the steps after this one.
    CHECK(clickAndPark("w1", 0, nullptr));
    CHECK(clickAndCompare("o1", 0, m_withStrokes, QStringLiteral("after the presets")));
}

void EndToEndTest::zoomMagnifiesAboutLayerOrigin()
{
    // Each click doubles the magnification about the canvas's top-left
    // corner, which shows layer point (0, 0); the fourth returns to 1.
    for (int zoom : {2, 4, 8, 1}) {
        QImage zoomed;
        CHECK(clickAndPark("Zoom", 0, &zoomed));
        CHECK(compareMapped(
                zoomed, m_withStrokes,
                [zoom](const QPoint &q) { return QPoint(q.x() / zoom, q.y() / zoom); },
                QStringLiteral("at zoom %1").arg(zoom)));
    }
}

void EndToEndTest::panDragMovesView()
{
    // "Pan" alone changes nothing on screen.
    CHECK(clickAndCompare("Pan", 0, m_withStrokes, QStringLiteral("after \"Pan\"")));

    // The picture follows the drag: moved by (-120, -80), the view shows
    // layer point (120, 80) at the canvas's top-left corner.
    const QPoint origin = canvasArea().topLeft();
    const QPoint offset(120, 80);
    QImage panned;
    CHECK(drag(origin + QPoint(500, 500), origin + QPoint(500, 500) - offset));
    CHECK(park(&panned));
    CHECK(compareMapped(
            panned, m_withStrokes, [&](const QPoint &q) { return q + offset; },
            QStringLiteral("panned to (120, 80)")));

    // Back to the origin, and "Pan" again draws.
    QImage back;
    CHECK(drag(origin + QPoint(300, 300), origin + QPoint(300, 300) + offset));
    CHECK(park(&back));
    CHECK(compareUnmoved(back, m_withStrokes, QStringLiteral("panned back to (0, 0)")));
    QImage drawing;
    CHECK(clickAndPark("Pan", 0, &drawing));
    CHECK(drag(S4From, S4To, 25));
    QImage drawn;
    CHECK(park(&drawn));
    CHECK(verifyStroke(drawing, drawn, S4From, S4To, ThinHalfWidth, 64));
    m_withStrokes = drawn;
}

// The View menu's keys on the real window: zoomed out about the centre the
// picture shrinks into the window's background, Fit Picture brings it back
// whole (here at zoom 1), a rotation turns it about the centre, a mirror
// flips it left to right, and a Space drag in the mirrored view moves it
// with the pointer. Each is undone, and the view is as before.
void EndToEndTest::viewZoomsOutFitsRotatesAndMirrors()
{
    const Run activate
            = run(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    QVERIFY2(activate.ok, qPrintable(activate.error));
    const auto xdotool = [this](const QStringList &arguments) {
        const Run done = run(QStringLiteral("xdotool"), arguments);
        return done.ok ? QString() : done.error;
    };
    const auto key = [&](const char *keys) {
        return xdotool({QStringLiteral("key"), QLatin1String(keys)});
    };
    const QString shots = qEnvironmentVariable("NIBORA_E2E_SCREENSHOTS");
    const auto keep = [&shots](const QImage &frame, const char *name) {
        return shots.isEmpty() || frame.save(QDir(shots).filePath(QLatin1String(name)));
    };
    const QRect canvas = canvasArea();
    const QPoint centre = canvas.center();
    const QRgb white = qRgb(255, 255, 255);

    QImage reduced;
    CHECK(key("ctrl+minus"));
    CHECK(park(&reduced));
    // The canvas's corner shows the background, its centre the picture's.
    QVERIFY((reduced.pixel(canvas.topLeft() + QPoint(4, 4)) & 0xffffff) != (white & 0xffffff));
    QVERIFY((reduced.pixel(canvas.bottomRight() - QPoint(4, 4)) & 0xffffff) != (white & 0xffffff));
    QVERIFY(keep(reduced, "nibora-zoomed-out.png"));
    QImage fitted;
    CHECK(key("ctrl+0"));
    CHECK(park(&fitted));
    CHECK(compareUnmoved(fitted, m_withStrokes, QStringLiteral("the picture fitted")));

    QImage rotated;
    CHECK(key("ctrl+bracketright"));
    CHECK(key("ctrl+bracketright"));
    CHECK(park(&rotated));
    // Turned 30 degrees about the centre: the corners show the background.
    QVERIFY((rotated.pixel(canvas.topLeft() + QPoint(4, 4)) & 0xffffff) != (white & 0xffffff));
    QVERIFY(std::abs(qGray(rotated.pixel(centre)) - qGray(m_withStrokes.pixel(centre))) <= 8);
    QVERIFY(keep(rotated, "nibora-rotated.png"));
    QImage straight;
    CHECK(key("ctrl+backslash"));
    CHECK(park(&straight));
    CHECK(compareUnmoved(straight, m_withStrokes, QStringLiteral("the rotation reset")));

    // Mirrored: the canvas's pixel x shows what x' = width - 1 - x showed.
    const int width = canvas.width();
    const auto mirroredFrom = [width](const QPoint &q) { return QPoint(width - 1 - q.x(), q.y()); };
    QImage mirrored;
    CHECK(key("ctrl+m"));
    CHECK(park(&mirrored));
    CHECK(compareMapped(mirrored, m_withStrokes, mirroredFrom, QStringLiteral("mirrored")));
    QVERIFY(keep(mirrored, "nibora-mirrored.png"));

    // A Space drag by (-120, -80) moves the mirrored picture with the pointer.
    const QPoint offset(120, 80);
    const QPoint from = canvas.topLeft() + QPoint(500, 500);
    CHECK(xdotool({QStringLiteral("keydown"), QStringLiteral("space")}));
    CHECK(drag(from, from - offset));
    CHECK(xdotool({QStringLiteral("keyup"), QStringLiteral("space")}));
    QImage panned;
    CHECK(park(&panned));
    CHECK(compareMapped(
            panned, mirrored, [&](const QPoint &q) { return q + offset; },
            QStringLiteral("the mirrored view panned")));
    CHECK(xdotool({QStringLiteral("keydown"), QStringLiteral("space")}));
    CHECK(drag(from - offset, from));
    CHECK(xdotool({QStringLiteral("keyup"), QStringLiteral("space")}));
    QImage back;
    CHECK(key("ctrl+m"));
    CHECK(park(&back));
    CHECK(compareUnmoved(back, m_withStrokes, QStringLiteral("the view back as it was")));
}

// Only the primary button draws: right and middle drags across the canvas,
// over strokes and blank paper, leave every pixel as it was.
void EndToEndTest::otherButtonsDrawNothing()
{
    QImage before;
    CHECK(park(&before));
    CHECK(drag(QPoint(250, 520), QPoint(800, 300), 5, 3));
    CHECK(drag(QPoint(100, 300), QPoint(700, 560), 5, 2));
    QImage after;
    CHECK(park(&after));

    const QRect canvas = canvasArea();
    const QList<QRect> ignored = excludedAreas();
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            const QPoint p(x, y);
            if (!excluded(p, ignored) && after.pixel(p) != before.pixel(p))
                QFAIL(qPrintable(QStringLiteral("after right and middle drags, %1 is #%2, was #%3")
                                         .arg(pointText(p))
                                         .arg(after.pixel(p) & 0xffffff, 6, 16)
                                         .arg(before.pixel(p) & 0xffffff, 6, 16)));
        }
    }
}

void EndToEndTest::eraserClearsStroke()
{
    // A wide eraser along the second stroke, on its layer: the stroke is gone,
    // and the first stroke, on the layer below, shows through where they cross.
    CHECK(clickAndPark("L2", 0, nullptr));
    CHECK(clickAndPark("Eracer", 0, nullptr));
    QImage before;
    CHECK(clickAndPark("w5", 0, &before));
    CHECK(drag(S2From, S2To));
    QImage erased;
    CHECK(park(&erased));

    const QPointF a(S2From), b(S2To);
    const QRect canvas = canvasArea();
    const QList<QRect> ignored = excludedAreas();
    int checkedDark = 0;
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        for (int x = canvas.left(); x <= canvas.right(); ++x) {
            const QPoint p(x, y);
            if (excluded(p, ignored))
                continue;
            // Near the erased path the screen is as before the second stroke
            // was drawn; elsewhere as before erasing.
            const bool near = distanceToSegment(p, a, b) <= 12;
            const QImage &expected = near ? m_afterS1 : before;
            checkedDark += near && isDark(before.pixel(p));
            if (erased.pixel(p) != expected.pixel(p))
                QFAIL(qPrintable(QStringLiteral("after erasing, %1 is #%2, expected #%3 (%4)")
                                         .arg(pointText(p))
                                         .arg(erased.pixel(p) & 0xffffff, 6, 16)
                                         .arg(expected.pixel(p) & 0xffffff, 6, 16)
                                         .arg(near ? QStringLiteral("on the erased stroke")
                                                   : QStringLiteral("away from it"))));
        }
    }
    QVERIFY2(checkedDark > 200, "the erased stroke was not on screen before");

    CHECK(clickAndPark("Pencil", 0, nullptr));
    CHECK(clickAndPark("w1", 0, nullptr));
}

void EndToEndTest::undoAndRedoStroke()
{
    QImage before;
    CHECK(settle([](const QImage &) { return QString(); }, &before));
    CHECK(drag(S6From, S6To));
    QImage drawn;
    CHECK(park(&drawn));
    CHECK(verifyStroke(before, drawn, S6From, S6To, ThinHalfWidth, 64));

    const Run activate
            = run(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    QVERIFY2(activate.ok, qPrintable(activate.error));
    const auto press = [this](const char *keys) {
        const Run pressed
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
        return pressed.ok ? QString() : pressed.error;
    };
    // Undo: the stroke is gone, the screen as before it.
    CHECK(press("ctrl+z"));
    CHECK(settle(
            [&](const QImage &frame) {
                return compareUnmoved(frame, before, QStringLiteral("after Ctrl+Z"));
            },
            nullptr));
    // Redo: it is back.
    CHECK(press("ctrl+shift+z"));
    CHECK(settle(
            [&](const QImage &frame) {
                return compareUnmoved(frame, drawn, QStringLiteral("after Ctrl+Shift+Z"));
            },
            nullptr));
}

// A translucent circle (o2: alpha 50 + 255 / 8 = 81; w5: 17 pixels wide),
// drawn a little more than once round so that it overlaps itself, is one
// even ring of one coat's gray: no darker squares where its segments join or
// where it overlaps. A click without a move leaves a round dot of that gray.
void EndToEndTest::translucentCircleAndTapAreOneCoat()
{
    CHECK(clickAndPark("L4", 0, nullptr));
    CHECK(clickAndPark("w5", 0, nullptr));
    QImage before;
    CHECK(clickAndPark("o2", 0, &before));
    const QPoint centre(1130, 840), dot(1000, 930);
    constexpr int Radius = 60;
    const auto moveTo = [this](const QPoint &p) {
        return QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                           QString::number(p.x()), QString::number(p.y())};
    };
    const auto onCircle = [&](int i) { // a move every 6 degrees
        const double angle = i * 2 * M_PI / 60;
        return centre + QPointF(Radius * std::cos(angle), Radius * std::sin(angle)).toPoint();
    };
    // Pressed, and the window manager done with the press, before the moves:
    // see drag().
    const Run pressed
            = run(QStringLiteral("xdotool"),
                  moveTo(onCircle(0)) << QStringLiteral("mousedown") << QStringLiteral("1"));
    QVERIFY2(pressed.ok, qPrintable(pressed.error));
    CHECK(waitForPointerThawed());
    QStringList moves;
    for (int i = 1; i <= 72; ++i) { // 1.2 turns
        // A pause after each move, or the moves arrive together and are merged.
        moves << moveTo(onCircle(i)) << QStringLiteral("sleep") << QStringLiteral("0.02");
    }
    const Run moved = run(QStringLiteral("xdotool"), moves);
    QString error = moved.ok ? QString() : moved.error;
    if (error.isEmpty())
        error = settle(
                [&](const QImage &image) {
                    return ringAround(image, onCircle(72), m_ratio)
                            ? QString()
                            : QStringLiteral("no pointer ring where the circle's last move went");
                },
                nullptr);
    const Run released
            = run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(released.ok, qPrintable(released.error));
    const Run tapped = run(QStringLiteral("xdotool"),
                           moveTo(dot) << QStringLiteral("click") << QStringLiteral("1"));
    QVERIFY2(tapped.ok, qPrintable(tapped.error));
    CHECK(waitForPointerThawed());
    QImage after;
    CHECK(park(&after));

    const int oneCoat = 255 - 81 * 255 / 255; // black at alpha 81 over white
    int body = 0;
    for (int y = centre.y() - Radius - 15; y <= centre.y() + Radius + 15; ++y) {
        for (int x = centre.x() - Radius - 15; x <= centre.x() + Radius + 15; ++x) {
            const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            const int gray = qGray(after.pixel(x, y));
            QVERIFY2(gray >= oneCoat - 3,
                     qPrintable(QStringLiteral("%1 is %2, darker than one coat (%3)")
                                        .arg(pointText(QPoint(x, y)))
                                        .arg(gray)
                                        .arg(oneCoat)));
            if (std::abs(r - Radius) <= 4) { // the ring's body: even
                ++body;
                QVERIFY2(std::abs(gray - oneCoat) <= 4,
                         qPrintable(QStringLiteral("the ring is %1 at %2, not %3")
                                            .arg(gray)
                                            .arg(pointText(QPoint(x, y)))
                                            .arg(oneCoat)));
            }
        }
    }
    QVERIFY(body > 1000);
    QVERIFY2(std::abs(qGray(after.pixel(dot)) - oneCoat) <= 4, "no dot where the click was");
    for (const QPoint &off : {QPoint(12, 0), QPoint(0, 12), QPoint(-9, -9), QPoint(9, 9)})
        QVERIFY2(isWhite(after.pixel(dot + off)), "the dot is not round and 17 pixels wide");
    for (const QPoint &in : {QPoint(6, 0), QPoint(0, -6), QPoint(-4, 4)})
        QVERIFY2(std::abs(qGray(after.pixel(dot + in)) - oneCoat) <= 4, "the dot is not full");

    const QString shots = qEnvironmentVariable("NIBORA_E2E_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(after.copy(QRect(dot.x() - 40, centre.y() - Radius - 30, 240, 2 * Radius + 90))
                        .save(QDir(shots).filePath(QStringLiteral("nibora-one-coat.png"))));

    // Back to the start values and the layer of the steps before.
    CHECK(clickAndPark("L2", 0, nullptr));
    CHECK(clickAndPark("w1", 0, nullptr));
    CHECK(clickAndPark("o1", 0, nullptr));
}

void EndToEndTest::menusOpenAndCloseWithKeyboard()
{
    QImage before;
    CHECK(settle([](const QImage &) { return QString(); }, &before));
    const Run activate
            = run(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    QVERIFY2(activate.ok, qPrintable(activate.error));

    int previousLeft = -1;
    for (const char *key : {"alt+f", "alt+e", "alt+b", "alt+l", "alt+t", "alt+h"}) {
        const Run pressed
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)});
        QVERIFY2(pressed.ok, qPrintable(pressed.error));
        QList<Popup> menus;
        CHECK(waitFor([&] { return (menus = popups()).size() == 1; }, SettleTimeoutMs,
                      QStringLiteral("a menu to open on %1").arg(QLatin1String(key))));

        // It opens below the menu bar, each menu right of the one before, and
        // shows its entries.
        const int left = menus.first().geometry.left();
        QVERIFY2(left > previousLeft,
                 qPrintable(QStringLiteral("the menu of %1 opened at x %2, not right of the one "
                                           "before at %3")
                                    .arg(QLatin1String(key))
                                    .arg(left)
                                    .arg(previousLeft)));
        previousLeft = left;
        const int top = menus.first().geometry.top() - m_windowOrigin.y();
        QVERIFY2(std::abs(top - m_canvasTop) <= 2,
                 qPrintable(QStringLiteral("the menu of %1 opened at window y %2, not below the "
                                           "menu bar at %3")
                                    .arg(QLatin1String(key))
                                    .arg(top)
                                    .arg(m_canvasTop)));
        const QString menu = menus.first().window;
        CHECK(waitFor(
                [&] {
                    QImage image;
                    if (!grab(&image, menu).isEmpty())
                        return false;
                    int dark = 0;
                    for (int y = 0; y < image.height(); ++y) {
                        for (int x = 0; x < image.width(); ++x)
                            dark += isDark(image.pixel(x, y));
                    }
                    return dark >= 30;
                },
                SettleTimeoutMs,
                QStringLiteral("the menu of %1 to show its entries").arg(QLatin1String(key))));

        // Escape closes it, and a second one leaves the menu bar.
        const Run escaped
                = run(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        QVERIFY2(escaped.ok, qPrintable(escaped.error));
        CHECK(waitFor([&] { return popups().isEmpty(); }, SettleTimeoutMs,
                      QStringLiteral("the menu of %1 to close").arg(QLatin1String(key))));
    }

    // Where the menus were, the canvas shows what it did before.
    QImage after;
    CHECK(park(&after));
    CHECK(compareUnmoved(after, before, QStringLiteral("after the menus closed")));
}

void EndToEndTest::openRasterSavedAndOpenedAgain()
{
    // Save (Ctrl+S) asks the first time, proposing untitled.ora in the
    // program's folder; Return takes it.
    QImage saved;
    CHECK(park(&saved));
    const QString file = m_home->filePath(QStringLiteral("untitled.ora"));
    QFile::remove(file);
    const Run save
            = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")});
    QVERIFY2(save.ok, qPrintable(save.error));
    CHECK(answerFileDialog(QStringLiteral("Save Picture"), QString()));
    CHECK(waitFor([&] { return QFileInfo(file).size() > 0; }, SettleTimeoutMs,
                  QStringLiteral("untitled.ora to be written")));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray start = written.read(54);
    QCOMPARE(start.left(4), QByteArray("PK\x03\x04"));
    QCOMPARE(start.mid(30), QByteArray("mimetypeimage/openraster"));

    // The picture changes: a stroke on layer 1, layer 3 hidden.
    CHECK(clickAndPark("L1", 0, nullptr));
    CHECK(drag(S5From, S5To));
    QImage changed;
    CHECK(clickAndPark("V", 2, &changed));
    QVERIFY2(!compareUnmoved(changed, saved, QString()).isEmpty(),
             "the picture did not change after saving");

    // Opened again (Ctrl+O), it is the picture as saved, once the question
    // about the changes is answered: Escape (Cancel) keeps them, D (Discard)
    // lets the file replace them.
    for (const char *answer : {"Escape", "d"}) {
        const Run open
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+o")});
        QVERIFY2(open.ok, qPrintable(open.error));
        CHECK(answerFileDialog(QStringLiteral("Open Picture"), QStringLiteral("untitled.ora")));
        CHECK(answerQuestion(QStringLiteral("the question to save the changes first"),
                             QLatin1String(answer)));
        if (qstrcmp(answer, "Escape") == 0) {
            QImage kept;
            CHECK(park(&kept));
            CHECK(compareUnmoved(kept, changed, QStringLiteral("after Cancel")));
        }
    }
    QImage reopened;
    CHECK(park(&reopened));
    CHECK(compareUnmoved(reopened, saved, QStringLiteral("after opening the saved picture")));
}

// Strokes on three layers (the third one hidden, the second one's drawn
// anew), then kill -9: the next start restores the picture as it was.
void EndToEndTest::killedProgramRestoresPicture()
{
    CHECK(clickAndPark("V", 2, nullptr)); // hides layer 3 and its strokes
    CHECK(clickAndPark("L2", 0, nullptr));
    QImage before;
    CHECK(park(&before));
    const QPoint middle = (S7From + S7To) / 2;
    const QList<QRgb> journalled = journalPixels(middle);
    CHECK(drag(S7From, S7To));
    QImage drawn;
    CHECK(park(&drawn));
    CHECK(verifyStroke(before, drawn, S7From, S7To, ThinHalfWidth, 64));
    QCOMPARE(journals().size(), 1);

    CHECK(waitForJournalChange(middle, journalled));
    CHECK(killAndRestore());
    QImage restored;
    CHECK(park(&restored));
    CHECK(compareUnmoved(restored, drawn, QStringLiteral("the picture restored after kill -9")));
    // The restored picture goes on in the journal it came from.
    QCOMPARE(journals().size(), 1);
}

// Kill -9 a few milliseconds after a stroke's release, while the journal is
// being written: the restored picture is the one before the stroke or the
// one with the whole stroke, never anything else.
void EndToEndTest::killDuringJournalWriteLosesAtMostThatStroke()
{
    int cutShort = 0;
    int kept = 0;
    int n = 0;
    for (const int delay : KillDelaysMs) {
        const QPoint from(120, 660 + 12 * n), to(600, 660 + 12 * n);
        ++n;
        QImage before;
        CHECK(park(&before));
        const QList<QRgb> journalled = journalPixels((from + to) / 2);
        CHECK(drag(from, to, 3));
        if (delay < 0) {
            CHECK(waitForJournalChange((from + to) / 2, journalled));
        } else {
            QTest::qWait(delay);
        }
        QVERIFY(m_program.processId() > 0);
        ::kill(pid_t(m_program.processId()), SIGKILL);
        QVERIFY(m_program.waitForFinished(SettleTimeoutMs));
        const QStringList left = journals();
        QCOMPARE(left.size(), 1);
        JournalReader reader(left.first());
        const JournalReader::Status status = reader.read();
        QVERIFY2(status == JournalReader::Complete || status == JournalReader::CutShort,
                 qPrintable(QStringLiteral("journal status %1 after a kill %2 ms after the release")
                                    .arg(int(status))
                                    .arg(delay)));
        cutShort += status == JournalReader::CutShort;

        CHECK(killAndRestore());
        QImage restored;
        CHECK(park(&restored));
        const QString lost = compareUnmoved(restored, before, QString());
        if (!lost.isEmpty()) {
            CHECK(verifyStroke(before, restored, from, to, ThinHalfWidth, 64));
            ++kept;
        } else {
            QVERIFY2(delay >= 0, "a stroke the journal held was lost");
        }
    }
    qInfo("kills during a journal write: %d of %d; strokes kept: %d", cutShort, n, kept);
}

// Restored from maximized (a double-click on the title bar), the window is a
// normal one inside the screen; made small, it still shows the whole panel.
void EndToEndTest::restoredWindowKeepsWholePanel()
{
    const auto windowInfo = [this](QPoint *origin) {
        const Run info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_window});
        const QString text = QString::fromLatin1(info.out);
        const auto number = [&](const char *label) {
            return QRegularExpression(QLatin1String(label) + QStringLiteral(": +(-?\\d+)"))
                    .match(text)
                    .captured(1)
                    .toInt();
        };
        *origin = QPoint(number("Absolute upper-left X"), number("Absolute upper-left Y"));
        return QSize(number("Width"), number("Height"));
    };
    const QPoint titleBar = m_windowOrigin + QPoint(m_windowSize.width() / 2, -8);
    const Run restore = run(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(titleBar.x()),
                             QString::number(titleBar.y()), QStringLiteral("click"),
                             QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    QVERIFY2(restore.ok, qPrintable(restore.error));
    QPoint origin;
    QSize size;
    CHECK(waitFor(
            [&] {
                size = windowInfo(&origin);
                return size.width() < ScreenWidth && size.height() < ScreenHeight - 40;
            },
            SettleTimeoutMs, QStringLiteral("the window to be restored to a normal size")));
    // Its title bar, above the window, is on the screen; it is about centred.
    QVERIFY2(origin.y() >= m_windowOrigin.y() && origin.x() >= 0
                     && origin.x() + size.width() <= ScreenWidth
                     && origin.y() + size.height() <= ScreenHeight,
             qPrintable(QStringLiteral("the restored window at %1 is %2 x %3")
                                .arg(pointText(origin))
                                .arg(size.width())
                                .arg(size.height())));
    QVERIFY(std::abs(origin.x() + size.width() / 2 - ScreenWidth / 2) <= 20);

    const QSize small(560, 480);
    const Run resize = run(QStringLiteral("xdotool"),
                           {QStringLiteral("windowsize"), m_window, QString::number(small.width()),
                            QString::number(small.height())});
    QVERIFY2(resize.ok, qPrintable(resize.error));
    CHECK(waitFor([&] { return windowInfo(&origin) == small; }, SettleTimeoutMs,
                  QStringLiteral("the window to become 560 x 480")));
    // Settled with the whole panel where it belongs: the window repaints
    // its buttons after their move in its own time.
    QImage frame;
    CHECK(settle(
            [&](const QImage &image) {
                return image.size() == small
                        ? panelShown(image, placedPanel(small, 1), QPoint(0, 0))
                        : QStringLiteral("not resized yet");
            },
            &frame));
    const QString shots = qEnvironmentVariable("NIBORA_E2E_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(frame.save(QDir(shots).filePath(QStringLiteral("nibora-small-window.png"))));
}

void EndToEndTest::exitFromFileMenuEndsWithZero()
{
    const auto exitFromMenu = [this]() -> QString {
        const Run pressed
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+f")});
        if (!pressed.ok)
            return pressed.error;
        const QString opened = waitFor([&] { return popups().size() == 1; }, SettleTimeoutMs,
                                       QStringLiteral("the File menu to open"));
        if (!opened.isEmpty())
            return opened;
        // "E&xit": its mnemonic.
        const Run exit
                = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
        return exit.ok ? QString() : exit.error;
    };
    // A question box over the main window.
    const auto prompt = [this] {
        for (const auto &window : programWindows()) {
            if (window.first != m_window)
                return window.first;
        }
        return QString();
    };
    // The picture is unsaved: the question comes. Escape is Cancel, and the
    // program goes on; D is Discard, and it ends.
    for (const char *answer : {"Escape", "d"}) {
        CHECK(exitFromMenu());
        QString box;
        CHECK(waitFor(
                [&] {
                    box = prompt();
                    return !box.isEmpty() || m_program.state() == QProcess::NotRunning;
                },
                SettleTimeoutMs, QStringLiteral("the question to save the changes")));
        QVERIFY2(!box.isEmpty(), "the program ended without asking about the unsaved picture");
        const Run answered = run(QStringLiteral("xdotool"),
                                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box,
                                  QStringLiteral("key"), QLatin1String(answer)});
        QVERIFY2(answered.ok, qPrintable(answered.error));
        if (qstrcmp(answer, "Escape") == 0) {
            CHECK(waitFor([&] { return prompt().isEmpty(); }, SettleTimeoutMs,
                          QStringLiteral("the question to go after Cancel")));
            QVERIFY2(m_program.state() == QProcess::Running, "Cancel ended the program");
        }
    }

    QVERIFY2(m_program.waitForFinished(SettleTimeoutMs), "the program did not end after Discard");
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    // The program prints nothing, not even on its error output. A leak
    // checker's list of the suppressions it used is its own, not the program's.
    QCOMPARE(m_program.readAllStandardOutput(), QByteArray());
    const QRegularExpression suppressionsUsed(
            QStringLiteral("-+\n *Suppressions used:\n.*?\n-+\n\n?"),
            QRegularExpression::DotMatchesEverythingOption);
    QCOMPARE(QString::fromLocal8Bit(m_program.readAllStandardError()).remove(suppressionsUsed),
             QString());
    // A clean exit leaves no journal behind.
    QCOMPARE(journals(), QStringList());
}

// The window's geometry, restored to a smaller size by the steps before, is
// kept in the settings at the exit, for the next start (whose restoring the
// unit tests check). The steps after this one start maximized windows, as
// from a first start: the kept geometry goes.
void EndToEndTest::exitKeepsWindowGeometry()
{
    QSettings settings(m_home->filePath(QStringLiteral("config/Nibora/nibora.conf")),
                       QSettings::IniFormat);
    const QByteArray kept = settings.value(QStringLiteral("window/geometry")).toByteArray();
    QVERIFY2(!kept.isEmpty(), "no window geometry kept at the exit");
    settings.remove(QStringLiteral("window/geometry"));
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void EndToEndTest::signalOnUntouchedPictureLeavesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Ended by a signal with nothing unsaved, the program leaves no journal: the
// next start offers nothing.
void EndToEndTest::signalOnUntouchedPictureLeavesNothing()
{
    QFETCH(int, signalNumber);
    CHECK(startProgram());
    CHECK(endBySignal(signalNumber));
    QCOMPARE(journals(), QStringList());
    QCOMPARE(m_program.readAllStandardOutput(), QByteArray());
}

// SIGTERM with a stroke unsaved ends the program as a desktop session's end
// does: the journal stays, and the next start offers the picture back.
void EndToEndTest::signalOnChangedPictureKeepsItForNextStart()
{
    CHECK(startProgram());
    const QPoint middle = (S8From + S8To) / 2;
    const QList<QRgb> journalled = journalPixels(middle);
    CHECK(drag(S8From, S8To));
    QImage drawn;
    CHECK(park(&drawn));
    CHECK(waitForJournalChange(middle, journalled));
    CHECK(endBySignal(SIGTERM));
    QCOMPARE(journals().size(), 1);

    CHECK(killAndRestore());
    QImage restored;
    CHECK(park(&restored));
    CHECK(compareUnmoved(restored, drawn, QStringLiteral("the picture offered after SIGTERM")));
}

// kill -9 with the restored picture changed, then `nibora untitled.ora`:
// after the restore the file opens only through the question, whose Cancel
// keeps the restored picture.
void EndToEndTest::killedProgramOpensFileOnlyThroughQuestion()
{
    QImage before;
    CHECK(park(&before));
    const QPoint middle = (S2From + S2To) / 2;
    const QList<QRgb> journalled = journalPixels(middle);
    CHECK(drag(S2From, S2To));
    QImage drawn;
    CHECK(park(&drawn));
    CHECK(waitForJournalChange(middle, journalled));

    CHECK(killAndRestore({m_home->filePath(QStringLiteral("untitled.ora"))}));
    CHECK(answerQuestion(QStringLiteral("the question to save the picture first"),
                         QStringLiteral("Escape")));
    QImage restored;
    CHECK(park(&restored));
    CHECK(compareUnmoved(restored, drawn, QStringLiteral("the restored picture after Cancel")));
    QCOMPARE(journals().size(), 1);

    // Ctrl+Q: File > Exit; D discards, and the journal goes.
    const Run quit
            = run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    QVERIFY2(quit.ok, qPrintable(quit.error));
    CHECK(answerQuestion(QStringLiteral("the question to save the changes"), QStringLiteral("d")));
    QVERIFY2(m_program.waitForFinished(SettleTimeoutMs), "the program did not end after Discard");
    QCOMPARE(journals(), QStringList());
}

// At a device pixel ratio of 2 the maximized window (half the screen's size
// in its own pixels) shows the whole panel, and a stroke is drawn in the
// screen's pixels, not in blocks of 2 x 2.
void EndToEndTest::scaleTwoShowsPanelAndSharpStroke()
{
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    CHECK(startDaemon(m_scaled, QStringLiteral(NIBORA_BINARY), {}, environment));
    QString window;
    CHECK(waitFor(
            [&] {
                const Run search = run(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--all"),
                                        QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(m_scaled.processId()),
                                        QStringLiteral("--name"), QStringLiteral("^Nibora$")});
                window = QString::fromLatin1(search.out.split('\n').value(0).trimmed());
                return !window.isEmpty() || m_scaled.state() == QProcess::NotRunning;
            },
            StartTimeoutMs, QStringLiteral("the scaled program's window")));
    QVERIFY2(m_scaled.state() == QProcess::Running, "the scaled program ended");

    // Maximized as the first one was, white, and with the whole panel.
    const auto windowFrame = [&](QImage *image) {
        return settle(
                [&](const QImage &shot) {
                    if (shot.size() != m_windowSize || !isWhite(shot.pixel(600, 300)))
                        return QStringLiteral("the scaled window is not maximized yet");
                    return panelShown(shot, placedPanel(m_windowSize / 2, 2), QPoint(0, 0));
                },
                image);
    };
    m_window.swap(window); // grab() and drag() act on m_window
    m_ratio = 2;
    QImage frame;
    const QString shown = windowFrame(&frame);

    // A thin diagonal stroke, away from the panel.
    const QPoint from(200, 160), to(900, 420);
    QString stroke = shown.isEmpty() ? drag(from, to) : shown;
    QImage drawn;
    if (stroke.isEmpty())
        stroke = settle(
                [&](const QImage &shot) {
                    return isDark(shot.pixel((from + to) / 2)) ? QString()
                                                               : QStringLiteral("no stroke yet");
                },
                &drawn);
    m_window.swap(window);
    m_ratio = 1;
    CHECK(shown);
    CHECK(stroke);
    const QString shots = qEnvironmentVariable("NIBORA_E2E_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(drawn.save(QDir(shots).filePath(QStringLiteral("nibora-scale-2.png"))));

    // Drawn in 2 x 2 blocks, every block the window's even pixel grid makes
    // would be one colour; at the screen's resolution many along the stroke's
    // edges are not.
    int blocks = 0;
    int mixed = 0;
    for (int y = qMin(from.y(), to.y()) & ~1; y < qMax(from.y(), to.y()); y += 2) {
        for (int x = from.x() & ~1; x < to.x(); x += 2) {
            if (distanceToSegment(QPointF(x + 1, y + 1), from, to) > 4)
                continue;
            ++blocks;
            const QRgb p = drawn.pixel(x, y);
            mixed += drawn.pixel(x + 1, y) != p || drawn.pixel(x, y + 1) != p
                    || drawn.pixel(x + 1, y + 1) != p;
        }
    }
    QVERIFY2(blocks > 200 && mixed > blocks / 4,
             qPrintable(QStringLiteral("only %1 of %2 blocks of 2 x 2 along the stroke are "
                                       "mixed: it is not drawn at the screen's resolution")
                                .arg(mixed)
                                .arg(blocks)));

    // Ctrl+Q: File > Exit. The stroke is unsaved: D answers Discard.
    const Run close = run(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                           QStringLiteral("key"), QStringLiteral("ctrl+q")});
    QVERIFY2(close.ok, qPrintable(close.error));
    QString prompt;
    CHECK(waitFor(
            [&] {
                for (const auto &shown : programWindows(&m_scaled)) {
                    if (shown.first != window)
                        prompt = shown.first;
                }
                return !prompt.isEmpty() || m_scaled.state() == QProcess::NotRunning;
            },
            SettleTimeoutMs, QStringLiteral("the question to save the changes")));
    const Run discard = run(QStringLiteral("xdotool"),
                            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), prompt,
                             QStringLiteral("key"), QStringLiteral("d")});
    QVERIFY2(discard.ok, qPrintable(discard.error));
    QVERIFY2(m_scaled.waitForFinished(SettleTimeoutMs), "the scaled program did not end");
    QCOMPARE(m_scaled.exitCode(), 0);
}

QTEST_GUILESS_MAIN(EndToEndTest)

#include "tst_e2e.moc"
