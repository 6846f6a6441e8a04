// libFuzzer target: bytes decoded into a sequence of user actions, delivered
// through the program's real entry points: mouse and tablet events from the
// window system (which Qt turns into double-clicks, synthesized mouse events
// and so on), the same events sent straight to the canvas at any coordinates,
// proximity events of every device kind through TabletApplication::event,
// window resizes from nothing to the largest a widget takes, the view zoomed,
// turned and fitted by any amount, panel buttons, menu actions, and every
// dialog they open answered with any value. After every action the canvas must
// still have five layers covering it, the current one being the indexed entry.

#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "canvasinvariants.h"
#include "fuzzapplication.h"
#include "raster/memorybudget.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTimer>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// The input, read front to back; zeros once it is used up.
class InputBytes
{
public:
    InputBytes(const uint8_t *data, size_t size) : data(data), size(size) { }
    bool atEnd() const { return offset >= size; }
    int byte() { return offset < size ? data[offset++] : 0; }
    int below(int n) { return n > 0 ? byte() % n : 0; }
    int word()
    {
        const int high = byte();
        return high << 8 | byte();
    }

private:
    const uint8_t *data;
    size_t size;
    size_t offset = 0;
};

TabletApplication *application = nullptr;
MainWindow *window = nullptr;
TabletCanvas *canvas = nullptr;
InputBytes *input = nullptr; // the input being run, for the dialog answers
QList<const QPointingDevice *> tabletDevices;
ulong timestamp = 0;
int actionCount = 0;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "fuzz_inputsequence: after action %d: %s\n", actionCount, qPrintable(what));
    std::abort();
}

// With NIBORA_FUZZ_TRACE set, each action is told on stderr, to follow what
// an input does when it is replayed.
const bool tracing = qEnvironmentVariableIsSet("NIBORA_FUZZ_TRACE");

void trace(const char *what, const QPointF &at = QPointF(), qreal value = 0)
{
    if (tracing)
        std::fprintf(stderr,
                     "%4d %-22s %g,%g %g  layer %d zoom %d/%d turn %d%s pan %d,%d canvas %dx%d\n",
                     actionCount, what, at.x(), at.y(), value, canvas->currentLayerIndex,
                     canvas->zoomFactor, canvas->zoomReduction, canvas->viewRotation,
                     canvas->viewMirrored ? " mirrored" : "", canvas->panOffset.x(),
                     canvas->panOffset.y(), canvas->width(), canvas->height());
}

// A coordinate: mostly on the window, sometimes near it, far outside or huge,
// beyond int or not a number. A window system reports finite positions only
// (Qt's own mouse handling recurses without end on one that is not a number),
// so those come only with events sent to the canvas itself.
qreal coordinate(InputBytes &in, int extent, bool finite)
{
    switch (in.below(8)) {
    case 0:
        return in.word() - 32768; // near, either side
    case 1:
        return (in.word() - 32768) * 31.0; // about a million either way
    case 2: {
        static const qreal extremes[] = {1e9,
                                         -1e9,
                                         2147483648.0,
                                         -2147483649.0,
                                         1e10,
                                         std::numeric_limits<qreal>::infinity(),
                                         -std::numeric_limits<qreal>::infinity(),
                                         std::numeric_limits<qreal>::quiet_NaN()};
        const qreal value = extremes[in.below(8)];
        return finite && !std::isfinite(value) ? 1e10 : value;
    }
    case 3:
        return in.word() / 64.0; // fractional
    default:
        return in.word() % qMax(extent, 1);
    }
}

QPointF position(InputBytes &in, bool finite = false)
{
    const qreal x = coordinate(in, window->width(), finite);
    return QPointF(x, coordinate(in, window->height(), finite));
}

qreal readPressure(InputBytes &in)
{
    const int choice = in.byte();
    switch (choice) {
    case 250:
        return -1;
    case 251:
        return 2;
    case 252:
        return 1e9;
    case 253:
        return std::numeric_limits<qreal>::quiet_NaN();
    case 254:
        return std::numeric_limits<qreal>::infinity();
    default:
        return choice / 249.0;
    }
}

// What a stylus reports beside its position, read in this order.
struct StylusState
{
    explicit StylusState(InputBytes &in)
        : pressure(readPressure(in)),
          xTilt(in.byte() - 128),
          yTilt(in.byte() - 128),
          tangentialPressure(readPressure(in)),
          rotation(in.word() / 182.0)
    { }
    qreal pressure;
    int xTilt;
    int yTilt;
    qreal tangentialPressure;
    qreal rotation;
};

// A wheel delta: mostly a few notches, sometimes the ends of the int range.
int wheelDelta(InputBytes &in)
{
    switch (in.below(8)) {
    case 0:
        return std::numeric_limits<int>::max();
    case 1:
        return std::numeric_limits<int>::min();
    case 2:
        return (in.word() - 32768) * 65536;
    default:
        return in.word() - 32768;
    }
}

// A pinch's scale change: mostly small, sometimes huge, endless or not a number.
qreal pinchValue(InputBytes &in)
{
    switch (in.below(8)) {
    case 0: {
        static const qreal extremes[] = {1e10,
                                         -1e10,
                                         -1,
                                         std::numeric_limits<qreal>::infinity(),
                                         -std::numeric_limits<qreal>::infinity(),
                                         std::numeric_limits<qreal>::quiet_NaN()};
        return extremes[in.below(6)];
    }
    default:
        return (in.byte() - 128) / 64.0;
    }
}

Qt::MouseButton button(InputBytes &in)
{
    static const Qt::MouseButton buttons[]
            = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton};
    return buttons[in.below(4)];
}

QEvent::Type mouseType(InputBytes &in)
{
    static const QEvent::Type types[]
            = {QEvent::MouseMove, QEvent::MouseMove, QEvent::MouseButtonPress,
               QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick};
    return types[in.below(5)];
}

// Answers whatever modal dialog is open with a value from the input, so that
// no action waits for a user. Runs in the dialog's (or menu's) own event loop.
void answerDialogs()
{
    // A popup menu (the menu bar's, or its overflow button's when the window
    // is narrow, which runs its own event loop) is closed unchosen.
    if (QWidget *popup = QApplication::activePopupWidget()) {
        if (tracing)
            std::fprintf(stderr, "     popup %s closed\n", popup->metaObject()->className());
        popup->close();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog)
        return;
    const bool accept = input && input->byte() % 4 != 0;
    if (auto *prompt = qobject_cast<QInputDialog *>(dialog)) {
        prompt->setIntValue(input ? input->byte() : 0); // 0..255, as the prompts allow
    } else if (auto *colours = qobject_cast<QColorDialog *>(dialog)) {
        QColor colour;
        if (input) {
            const int red = input->byte();
            const int green = input->byte();
            const int blue = input->byte();
            colour = QColor::fromRgb(red, green, blue, input->byte());
        }
        colours->setCurrentColor(colour);
    }
    if (tracing)
        std::fprintf(stderr, "     dialog %s %s\n", dialog->metaObject()->className(),
                     accept ? "accepted" : "cancelled");
    // File dialogs are always cancelled: nothing is read or written on disk.
    if (accept && !qobject_cast<QMessageBox *>(dialog) && !qobject_cast<QFileDialog *>(dialog))
        dialog->accept();
    else
        dialog->reject();
}

QList<QAbstractButton *> panelButtons()
{
    QList<QAbstractButton *> buttons;
    const auto add = [&buttons](QPushButton *button) {
        if (button)
            buttons.append(button);
    };
    for (int i = 0; i < 5; ++i) {
        add(window->layerButtons[i]);
        add(window->visibilityButtons[i]);
        add(window->widthPresetButtons[i]);
        add(window->opacityPresetButtons[i]);
    }
    for (QPushButton *button :
         {window->brushButton, window->pencilButton, window->eraserButton, window->widthSetButton,
          window->opacitySetButton, window->zoomButton, window->panButton})
        add(button);
    return buttons;
}

// The menu commands that change the canvas; opening files, the About boxes
// and leaving the program are left out.
QList<QAction *> menuActions()
{
    QList<QAction *> actions;
    for (QAction *action : {window->colorAction,
                            window->layerOpacityAction,
                            window->alphaByPressure,
                            window->alphaByTilt,
                            window->alphaOff,
                            window->saturationByVTilt,
                            window->saturationByHTilt,
                            window->saturationByPressure,
                            window->saturationOff,
                            window->widthByPressure,
                            window->widthByTilt,
                            window->widthFixed,
                            window->zoomInAction,
                            window->zoomOutAction,
                            window->fitPictureAction,
                            window->actualPixelsAction,
                            window->rotateLeftAction,
                            window->rotateRightAction,
                            window->resetRotationAction,
                            window->mirrorViewAction,
                            window->showPanelAction,
                            window->fullScreenAction}) {
        if (action)
            actions.append(action);
    }
    return actions;
}

void buildWindow()
{
    canvas = new TabletCanvas; // owned by the main window, which shows itself maximized
    // Within libFuzzer's memory limit, sanitizer overhead included.
    canvas->memoryBudget().setLimit(qint64(384) * 1024 * 1024);
    application->canvas = canvas;
    window = new MainWindow(canvas);
    QCoreApplication::processEvents();
}

void runAction(InputBytes &in)
{
    QWindow *handle = window->windowHandle();
    timestamp += ulong(in.below(4) == 0 ? in.word() : in.byte());
    switch (in.below(11)) {
    case 0: { // the mouse, from the window system
        // Qt makes a double-click of a second press soon after the first.
        static const QEvent::Type types[] = {QEvent::MouseMove, QEvent::MouseMove,
                                             QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
        const QEvent::Type type = types[in.below(4)];
        const QPointF local = position(in, true);
        const Qt::MouseButton which = button(in);
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                ? Qt::MouseButtons()
                : Qt::MouseButtons(in.byte() % 2 ? which : Qt::NoButton);
        trace(type == QEvent::MouseMove                  ? "window mouse move"
                      : type == QEvent::MouseButtonPress ? "window mouse press"
                                                         : "window mouse release",
              local, int(held));
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
                handle, timestamp, local, handle->mapToGlobal(local), held,
                type == QEvent::MouseMove ? Qt::NoButton : which, type);
        break;
    }
    case 1: { // the stylus, from the window system
        const QPointingDevice *device = tabletDevices.at(in.below(tabletDevices.size()));
        const QPointF local = position(in, true);
        const Qt::MouseButtons held(in.below(3) ? Qt::LeftButton : Qt::NoButton);
        const StylusState stylus(in);
        trace(held ? "window stylus down" : "window stylus up", local, stylus.pressure);
        QWindowSystemInterface::handleTabletEvent(
                handle, timestamp, device, local, handle->mapToGlobal(local), held, stylus.pressure,
                stylus.xTilt, stylus.yTilt, stylus.tangentialPressure, stylus.rotation, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
        break;
    }
    case 2: { // a mouse event straight to the canvas
        const QEvent::Type type = mouseType(in);
        const QPointF local = position(in);
        const Qt::MouseButton which = button(in);
        trace("canvas mouse event", local, type);
        QMouseEvent event(type, local, canvas->mapToGlobal(local), which,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : which,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
        break;
    }
    case 3: { // a tablet event straight to the canvas
        static const QEvent::Type types[] = {QEvent::TabletPress, QEvent::TabletMove,
                                             QEvent::TabletMove, QEvent::TabletRelease};
        const QEvent::Type type = types[in.below(4)];
        const QPointingDevice *device = tabletDevices.at(in.below(tabletDevices.size()));
        const QPointF local = position(in);
        const StylusState stylus(in);
        trace("canvas tablet event", local, type);
        QTabletEvent event(type, device, local, canvas->mapToGlobal(local), stylus.pressure,
                           stylus.xTilt, stylus.yTilt, stylus.tangentialPressure, stylus.rotation,
                           0, Qt::NoModifier, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QCoreApplication::sendEvent(canvas, &event);
        break;
    }
    case 4: { // proximity, as the window system reports it, or straight to the application
        const QPointingDevice *device = tabletDevices.at(in.below(tabletDevices.size()));
        const bool entering = in.byte() % 2;
        trace(entering ? "proximity enter" : "proximity leave", QPointF(),
              tabletDevices.indexOf(device));
        if (in.byte() % 2) {
            QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(handle, timestamp, device,
                                                                         entering);
            QWindowSystemInterface::flushWindowSystemEvents();
        } else {
            QTabletEvent event(entering ? QEvent::TabletEnterProximity
                                        : QEvent::TabletLeaveProximity,
                               device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                               Qt::NoButton, Qt::NoButton);
            QCoreApplication::sendEvent(application, &event);
        }
        break;
    }
    case 5: { // a resize, from nothing to a large screen's size
        const int width = in.below(3) == 0 ? in.below(4) : in.word() % 1921;
        const int height = in.below(3) == 0 ? in.below(4) : in.word() % 1201;
        // Now and then the largest size a widget takes.
        const bool widest = in.below(16) == 0;
        // The window keeps room for its menu bar and leaves the canvas as it
        // was when too small for it, so the canvas is also resized directly,
        // as the window's layout does (until the window next lays it out).
        const int where = in.byte() % 4;
        if (widest) {
            trace("resize canvas widest", QPointF(QWIDGETSIZE_MAX, height));
            canvas->resize(QWIDGETSIZE_MAX, where % 2 ? QWIDGETSIZE_MAX : height);
        } else if (where % 2) {
            trace("resize window", QPointF(width, height));
            window->resize(width, height);
        } else if (where == 2) { // far beyond the memory budget
            trace("resize canvas huge", QPointF(width * 11, height * 17));
            canvas->resize(width * 11, height * 17);
        } else {
            trace("resize canvas", QPointF(width, height));
            canvas->resize(width, height);
        }
        break;
    }
    case 6: { // a panel button
        const QList<QAbstractButton *> buttons = panelButtons();
        if (!buttons.isEmpty()) {
            QAbstractButton *button = buttons.at(in.below(buttons.size()));
            trace(qPrintable("button " + button->text()));
            button->click();
        }
        break;
    }
    case 7: { // a menu command
        const QList<QAction *> actions = menuActions();
        if (!actions.isEmpty()) {
            QAction *action = actions.at(in.below(actions.size()));
            trace(qPrintable("menu " + action->text()));
            action->trigger();
        }
        break;
    }
    case 8: // a repaint of everything
        trace("repaint");
        canvas->repaint();
        break;
    case 10: { // the view's navigation: the wheel (with Ctrl or Shift), a pinch, Space
        const QPointF local = position(in);
        switch (in.below(5)) {
        case 0: {
            static const Qt::KeyboardModifiers held[]
                    = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier};
            const Qt::KeyboardModifiers modifiers = held[in.below(3)];
            const QPoint angle(wheelDelta(in), wheelDelta(in));
            const QPoint pixels(wheelDelta(in), wheelDelta(in));
            trace("wheel", local, angle.y());
            QWheelEvent wheel(local, canvas->mapToGlobal(local), pixels, angle, Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(canvas, &wheel);
            break;
        }
        case 1: {
            static const Qt::NativeGestureType types[]
                    = {Qt::BeginNativeGesture, Qt::ZoomNativeGesture, Qt::ZoomNativeGesture,
                       Qt::EndNativeGesture};
            const Qt::NativeGestureType type = types[in.below(4)];
            const qreal value = pinchValue(in);
            trace("pinch", local, value);
            QNativeGestureEvent pinch(type, QPointingDevice::primaryPointingDevice(), 2, local,
                                      local, canvas->mapToGlobal(local), value, QPointF());
            QCoreApplication::sendEvent(canvas, &pinch);
            break;
        }
        case 3: { // the view's own steps, with any count
            ViewNavigator *navigation = canvas->navigation();
            const int count = wheelDelta(in);
            switch (in.below(4)) {
            case 0:
                trace("zoom by", local, count);
                navigation->zoomBy(count, local);
                break;
            case 1:
                trace("rotate by", local, count);
                navigation->rotateBy(count);
                break;
            case 2:
                trace("mirror", local, count % 2);
                navigation->setMirrored(count % 2);
                break;
            default:
                trace("fit");
                navigation->fitPicture();
                break;
            }
            break;
        }
        default: {
            const bool press = in.byte() % 2;
            trace(press ? "space press" : "space release");
            QKeyEvent key(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space,
                          Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(canvas, &key);
            break;
        }
        }
        break;
    }
    default: // the event loop catches up
        trace("process events");
        QCoreApplication::processEvents();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    application = startFuzzApplication<TabletApplication>(*argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // One device of every kind the canvas tells apart, and one it does not know.
    using Type = QInputDevice::DeviceType;
    using Pointer = QPointingDevice::PointerType;
    const struct
    {
        Type type;
        Pointer pointer;
    } kinds[] = {{Type::Stylus, Pointer::Pen},        {Type::Stylus, Pointer::Eraser},
                 {Type::Airbrush, Pointer::Pen},      {Type::Puck, Pointer::Cursor},
                 {Type::Mouse, Pointer::Generic},     {Type::Unknown, Pointer::Unknown},
                 {Type::TouchScreen, Pointer::Finger}};
    qint64 id = 1000;
    for (const auto &kind : kinds) {
        auto *device = new QPointingDevice(
                QStringLiteral("fuzz device %1").arg(id), id, kind.type, kind.pointer,
                QInputDevice::Capability::Position | QInputDevice::Capability::Pressure
                        | QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
                1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(id), application);
        QWindowSystemInterface::registerInputDevice(device);
        tabletDevices.append(device);
        ++id;
    }

    // Every dialog an action opens is answered from within its event loop.
    auto *answerer = new QTimer(application);
    QObject::connect(answerer, &QTimer::timeout, answerDialogs);
    answerer->start(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new window for every input, so that an input always does the same.
    buildWindow();
    InputBytes in(data, size);
    input = &in;
    timestamp += 10000; // no double-click across inputs
    actionCount = 0;
    const QString start = brokenCanvasInvariant(*canvas);
    if (!start.isEmpty())
        fail(start);
    while (!in.atEnd() && actionCount < 2000) {
        ++actionCount;
        runAction(in);
        const QString broken = brokenCanvasInvariant(*canvas);
        if (!broken.isEmpty())
            fail(broken);
    }
    input = nullptr;
    delete window; // and the canvas with it
    window = nullptr;
    canvas = nullptr;
    application->canvas = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
