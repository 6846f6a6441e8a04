// The canvas's display: a repaint of any part of the view, at any zoom and pan
// offset, shows exactly the pixels a repaint of the whole view shows there, and
// the whole view shows each layer pixel as a zoom x zoom block, composited
// bottom first over the background.

#include "canvas/frameblit.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "expectedview.h"
#include "imagediff.h"
#include "noiselayer.h"
#include "pointerinput.h"
#include "showncanvas.h"
#include "windowinput.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QUndoStack>
#include <QtTest>

namespace {

const QSize ViewSize(203, 157);
const QColor Background(40, 90, 160);

// Renders region of the canvas at its own place into an image that starts out
// filled with a colour no layer or background has in its corner pixel.
QImage renderRegion(TabletCanvas &canvas, const QRegion &region)
{
    QImage image(canvas.size(), TabletCanvas::LayerFormat);
    image.fill(Qt::transparent);
    canvas.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

// A canvas at an offset inside a window, so that its repaints go into the
// window's backing store at that place; onScreen() is its part of the
// window as the screen shows it.
struct CanvasInWindow
{
    QWidget window;
    TabletCanvas *const canvas = new TabletCanvas; // owned by the window

    CanvasInWindow(const QSize &windowSize, const QRect &geometry)
    {
        canvas->setParent(&window);
        window.resize(windowSize);
        canvas->setGeometry(geometry);
        window.show();
    }
    QImage onScreen() const
    {
        return window.screen()
                ->grabWindow(window.winId())
                .toImage()
                .copy(canvas->geometry())
                .convertToFormat(TabletCanvas::LayerFormat);
    }
};

} // namespace

class tst_CanvasRepaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partialMatchesFull_data();
    void partialMatchesFull();
    void zoomOnEveryLayerSize();
    void editsShowAsComposited_data();
    void editsShowAsComposited();
    void largeViewOnScreen();
    void largeFrameWrittenWhole_data();
    void largeFrameWrittenWhole();
    void ringOnScreenWithinRepaint();

private:
    std::unique_ptr<TabletCanvas> canvas;
};

void tst_CanvasRepaint::init()
{
    canvas = shownCanvas(ViewSize);
    QVERIFY(canvas);
    QPalette palette = canvas->palette();
    palette.setColor(canvas->backgroundRole(), Background);
    canvas->setPalette(palette);

    // Layers of the view's size, one smaller (as a loaded picture keeps its
    // size) and one larger, all with holes down to the background.
    const QSize sizes[TabletCanvas::LayerCount]
            = {ViewSize, ViewSize, QSize(90, 70), ViewSize, QSize(331, 244)};
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        canvas->layers[i] = noiseLayer(sizes[i], 17 + i);
}

void tst_CanvasRepaint::cleanup()
{
    canvas.reset();
}

void tst_CanvasRepaint::partialMatchesFull_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<int>("hiddenLayer");

    const QPoint pans[] = {QPoint(0, 0), QPoint(7, 3), QPoint(-13, -5), QPoint(250, 190)};
    for (int zoom : {1, 2, 4, 8}) {
        for (const QPoint &pan : pans) {
            for (int hidden : {-1, 0, 2}) {
                QTest::addRow("zoom %d pan %d,%d hidden %d", zoom, pan.x(), pan.y(), hidden)
                        << zoom << pan << hidden;
            }
        }
    }
}

// Every dirty region, repainted alone, shows what a full repaint shows there;
// the full repaint itself is checked against the independently built view.
void tst_CanvasRepaint::partialMatchesFull()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    QFETCH(int, hiddenLayer);
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    if (hiddenLayer >= 0)
        canvas->document()->setLayerOpacity(hiddenLayer, -canvas->layerOpacity[hiddenLayer]);

    const QImage full = renderRegion(*canvas, canvas->rect());
    const QImage expected = expectedView(*canvas);
    QVERIFY2(full == expected, qPrintable(firstDifference(full, expected, canvas->rect())));

    const QRegion regions[] = {
            QRect(0, 0, 1, 1),
            QRect(1, 1, 1, 1),
            QRect(3, 5, 17, 9),
            QRect(61, 33, 100, 100), // the square a press or a release schedules
            QRect(ViewSize.width() - 7, ViewSize.height() - 5, 7, 5), // the odd corner
            QRegion(QRect(9, 11, 31, 3)) + QRect(100, 120, 13, 29),   // two rectangles apart
            QRegion(QRect(40, 30, 34, 34)) + QRect(31, 22, 18, 18)
                    + QRect(66, 58, 18, 18), // a move
            QRect(5, 0, ViewSize.width() - 9, ViewSize.height()),
    };
    for (const QRegion &region : regions) {
        const QImage partial = renderRegion(*canvas, region);
        for (const QRect &rect : region) {
            const QString difference = firstDifference(partial, full, rect);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("region %1,%2 %3x%4: %5")
                                        .arg(rect.x())
                                        .arg(rect.y())
                                        .arg(rect.width())
                                        .arg(rect.height())
                                        .arg(difference)));
        }
    }
}

// Strokes land in a layer between repaints: each repaint shows the layers as
// they are now, whether the rectangle before was larger or smaller.
void tst_CanvasRepaint::zoomOnEveryLayerSize()
{
    canvas->zoomFactor = 4;
    canvas->panOffset = QPoint(3, 2);
    const QRect big(0, 0, 180, 150);
    const QRect small(50, 40, 20, 20);
    renderRegion(*canvas, big);
    canvas->layers[1] = noiseLayer(ViewSize, 99);
    QImage partial = renderRegion(*canvas, small);
    QImage expected = expectedView(*canvas);
    QVERIFY2(firstDifference(partial, expected, small).isEmpty(),
             qPrintable(firstDifference(partial, expected, small)));
    canvas->layers[1].fill(Qt::transparent);
    partial = renderRegion(*canvas, big);
    expected = expectedView(*canvas);
    QVERIFY2(firstDifference(partial, expected, big).isEmpty(),
             qPrintable(firstDifference(partial, expected, big)));
}

void tst_CanvasRepaint::editsShowAsComposited_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPoint>("pan");
    QTest::newRow("zoom 1") << 1 << QPoint(0, 0);
    QTest::newRow("zoom 2 panned") << 2 << QPoint(-9, 14);
}

// The display keeps what it composited and brings it up to date where the
// canvas's edits change layers: strokes on blank and painted layers, the
// eraser baring the background under the bottom layer, a layer hidden and
// shown, undo and redo, and a layer changed behind the canvas's back. After
// each, a repaint of the changed part and of the whole view shows exactly the
// layers composited afresh.
void tst_CanvasRepaint::editsShowAsComposited()
{
    QFETCH(int, zoom);
    QFETCH(QPoint, pan);
    canvas->initPixmap();
    canvas->zoomFactor = zoom;
    canvas->panOffset = pan;
    canvas->penColor = QColor(200, 30, 60);
    canvas->alphaSource = 0; // alpha 127 from the mouse's pressure
    canvas->ringPos = QPoint(-100, -100);
    const QRect stroked(10, 10, 150, 120);

    auto check = [this, &stroked](const char *step) {
        canvas->ringPos = QPoint(-100, -100);
        const QImage expected = expectedView(*canvas);
        const QImage partial = renderRegion(*canvas, stroked);
        QString difference = firstDifference(partial, expected, stroked);
        if (difference.isEmpty())
            difference = firstDifference(renderRegion(*canvas, canvas->rect()), expected,
                                         canvas->rect());
        if (!difference.isEmpty())
            QTest::qFail(
                    qPrintable(QStringLiteral("after %1: %2").arg(QLatin1String(step), difference)),
                    __FILE__, __LINE__);
        return difference.isEmpty();
    };
    auto selectLayer = [this](int index) { canvas->document()->setCurrentLayer(index); };

    QVERIFY(check("start"));
    mouseStroke(canvas.get(), {QPoint(20, 20), QPoint(60, 50), QPoint(120, 40)});
    QVERIFY(check("a stroke on the bottom layer"));
    selectLayer(2);
    mouseStroke(canvas.get(), {QPoint(30, 100), QPoint(90, 30), QPoint(150, 110)});
    QVERIFY(check("a stroke on a blank layer"));
    mouseStroke(canvas.get(), {QPoint(40, 40), QPoint(140, 60)});
    QVERIFY(check("a second stroke on it"));
    selectLayer(0);
    canvas->compositionMode = QPainter::CompositionMode_Clear;
    mouseStroke(canvas.get(), {QPoint(15, 60), QPoint(155, 70)});
    QVERIFY(check("the eraser on the bottom layer"));
    canvas->setLayerOpacity(2, -255);
    QVERIFY(check("hiding a layer"));
    canvas->setLayerOpacity(2, 255);
    QVERIFY(check("showing it again"));
    canvas->undoStack()->undo();
    QVERIFY(check("undo"));
    canvas->undoStack()->undo();
    QVERIFY(check("a second undo"));
    canvas->undoStack()->redo();
    QVERIFY(check("redo"));
    canvas->layers[3].fill(QColor(0, 80, 0, 80));
    QVERIFY(check("a layer filled directly"));
    canvas->compositionMode = QPainter::CompositionMode_SourceOver;
    selectLayer(3);
    mouseStroke(canvas.get(), {QPoint(50, 120), QPoint(100, 20)});
    QVERIFY(check("a stroke on that layer"));
    canvas->layers[3].fill(QColor(80, 0, 0, 60));
    mouseStroke(canvas.get(), {QPoint(20, 30), QPoint(60, 90)});
    QVERIFY(check("a layer filled directly, then a stroke on it before a repaint"));
}

// A view of megabytes, repainted whole and in parts into the window's backing
// store (where the display fills and copies the composite straight into it,
// large parts with streaming stores), shows the composited layers on screen.
void tst_CanvasRepaint::largeViewOnScreen()
{
    CanvasInWindow shown(QSize(760, 560), QRect(13, 7, 720, 540));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    TabletCanvas *const large = shown.canvas;
    // Blank layers show the bottom layer's white, filled onto the view.
    large->repaint();
    const QString blank = firstDifference(shown.onScreen(), expectedView(*large));
    QVERIFY2(blank.isEmpty(), qPrintable(blank));

    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        large->layers[i] = noiseLayer(large->size(), 31 + i);
    large->layers[0].fill(Qt::white);
    {
        QPainter painter(&large->layers[0]);
        painter.fillRect(100, 80, 400, 300, QColor(200, 120, 40));
    }
    const QImage expected = expectedView(*large);

    large->repaint();
    const QString whole = firstDifference(shown.onScreen(), expected);
    QVERIFY2(whole.isEmpty(), qPrintable(whole));

    { // cleared, not yet shown
        QPainter painter(&large->layers[3]);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(large->rect(), Qt::transparent);
    }
    const QRegion parts = QRegion(0, 0, 720, 400) + QRect(600, 450, 50, 20);
    large->repaint(parts);
    const QImage now = expectedView(*large);
    const QImage screen = shown.onScreen();
    for (const QRect &part : parts) {
        const QString difference = firstDifference(screen, now, part);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    const QString untouched = firstDifference(screen, expected, QRect(0, 460, 500, 80));
    QVERIFY2(untouched.isEmpty(), qPrintable(untouched));
}

void tst_CanvasRepaint::largeFrameWrittenWhole_data()
{
    QTest::addColumn<QString>("operation"); // "fill", "copy", "magnify"
    QTest::addColumn<bool>("again");        // a second write, not the frame's first

    for (const char *operation : {"fill", "copy", "magnify"}) {
        QTest::addRow("%s, first write", operation) << operation << false;
        QTest::addRow("%s, again", operation) << operation << true;
    }
}

// A frame of a large window is written in bands at once the first time, then
// with streaming stores: either way every pixel under the target is the one
// drawing would give, and none beside it is touched.
void tst_CanvasRepaint::largeFrameWrittenWhole()
{
    QFETCH(QString, operation);
    QFETCH(bool, again);
    const QSize size(1721, 1303); // 8.6 MiB, its rows not a multiple of the bands
    const QColor untouched(1, 2, 3);
    const QRect target(QPoint(3, 4), QSize(1712, 1290)); // in the painter's coordinates
    const QPoint shift(2, 5);                            // painter to frame
    constexpr int Zoom = 2;
    const QImage source
            = noiseLayer(size, 5).convertToFormat(QImage::Format_RGB32).copy(0, 0, 1715, 1299);
    const QPoint sourceTopLeft(1, 2);

    const auto write = [&](QImage &frame, bool direct) {
        QPainter painter(&frame);
        painter.translate(shift);
        if (operation == QLatin1String("fill")) {
            if (!direct)
                painter.fillRect(target, QColor(200, 120, 40));
            return !direct || FrameBlit::fill(painter, target, qRgb(200, 120, 40));
        }
        if (operation == QLatin1String("copy")) {
            if (!direct)
                painter.drawImage(target.topLeft(), source, QRect(sourceTopLeft, target.size()));
            return !direct || FrameBlit::copy(painter, target, source, sourceTopLeft);
        }
        if (!direct)
            painter.drawImage(target, source, QRect(sourceTopLeft, target.size() / Zoom));
        return !direct || FrameBlit::magnify(painter, target, source, sourceTopLeft, Zoom);
    };
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(untouched);
    QVERIFY(write(expected, false));

    QImage frame(size, QImage::Format_RGB32);
    frame.fill(untouched);
    if (again) {
        QVERIFY(write(frame, true));
        frame.fill(untouched);
    }
    QVERIFY(write(frame, true));
    const QString difference = firstDifference(frame, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// In a window's backing store the ring is written with the composite, at the
// canvas's place in the window: it is the outline drawn in place, and a
// repaint that cuts through it leaves the screen outside untouched (no ring
// written where Qt does not flush).
void tst_CanvasRepaint::ringOnScreenWithinRepaint()
{
    CanvasInWindow shown(QSize(260, 200), QRect(13, 7, 220, 170));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    TabletCanvas *const view = shown.canvas;
    if (view->devicePixelRatioF() != 1)
        QSKIP("the ring is written straight at pixel ratio 1 only");
    view->layers[0] = noiseLayer(view->size(), 5);
    const auto withRing = [&](const QPoint &centre) {
        QImage image = expectedView(*view);
        QPainter painter(&image);
        painter.setPen(QPen(view->palette().color(QPalette::WindowText), 0));
        painter.drawEllipse(QRect(centre - QPoint(8, 8), QSize(15, 15)));
        return image;
    };
    windowMouse(view, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::NoButton);
    QCOMPARE(view->ringPos, QPoint(40, 30));
    view->repaint();
    const QImage before = shown.onScreen();
    QString difference = firstDifference(before, withRing(QPoint(40, 30)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    view->ringPos = QPoint(5, 100); // cut by the view's edge too
    const QRect repainted(0, 0, 9, 170);
    view->repaint(repainted);
    const QImage after = shown.onScreen();
    difference = firstDifference(after, withRing(QPoint(5, 100)), repainted);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QRect beyond(9, 0, 211, 170);
    difference = firstDifference(after, before, beyond);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_MAIN(tst_CanvasRepaint)
#include "tst_canvasrepaint.moc"
