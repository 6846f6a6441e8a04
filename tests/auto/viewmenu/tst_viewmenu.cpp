#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "history/canvashistory.h"
#include "modaldialogdriver.h"
#include "ui/mainwindow.h"
#include "windowinput.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The View menu's entries and their keys on the real window, the keys that
// must work whatever the platform's lists hold, Space panning whatever was
// clicked before, and the panel in small windows.
class TestViewMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysDriveTheView_data();
    void keysDriveTheView();
    void keysEveryWindowManagerKnows_data();
    void keysEveryWindowManagerKnows();
    void spacePansAfterStartPanelMenuAndDialog();
    void smallWindowKeepsEveryButtonReachable_data();
    void smallWindowKeepsEveryButtonReachable();
    void panelHidesAndShowsBelowSmallest();
    void geometryKeptBetweenRuns();

private:
    void makeWindow(const QSize &size = QSize(800, 600));
    // Presses the first key sequence of an action on the window, as the
    // window system would deliver it.
    void press(const QKeySequence &key);

    std::unique_ptr<MainWindow> window;
    TabletCanvas *canvas = nullptr;
    ModalDialogDriver driver;
};

void TestViewMenu::init()
{
    driver.reset();
}

void TestViewMenu::cleanup()
{
    window.reset();
    canvas = nullptr;
    QVERIFY2(driver.problems.isEmpty(), qPrintable(driver.problems.join(QLatin1Char('\n'))));
}

void TestViewMenu::makeWindow(const QSize &size)
{
    canvas = new TabletCanvas;
    window = std::make_unique<MainWindow>(canvas);
    window->setWindowState(Qt::WindowNoState);
    window->resize(size);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestViewMenu::press(const QKeySequence &key)
{
    QVERIFY(!key.isEmpty());
    QTest::keyClick(window->windowHandle(), key[0].key(), key[0].keyboardModifiers());
}

void TestViewMenu::keysDriveTheView_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("zoom in") << "zoomIn";
    QTest::newRow("zoom out") << "zoomOut";
    QTest::newRow("fit picture") << "fit";
    QTest::newRow("actual pixels") << "actual";
    QTest::newRow("rotate left") << "left";
    QTest::newRow("rotate right") << "right";
    QTest::newRow("reset rotation") << "reset";
    QTest::newRow("mirror view") << "mirror";
    QTest::newRow("show panel") << "panel";
}

// Each entry's key, pressed on the window with the canvas holding the
// keyboard, does what the entry says; the picture's pixels stay as they are.
void TestViewMenu::keysDriveTheView()
{
    QFETCH(QString, entry);
    makeWindow();
    // A picture twice the view's size, so that fitting it reduces the view.
    QList<QImage> layers;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        layers.append(QImage(canvas->size() * 2, TabletCanvas::LayerFormat));
        layers.last().fill(i == 0 ? Qt::white : Qt::transparent);
    }
    QVERIFY(canvas->replacePicture(layers, QList<qint32>(TabletCanvas::LayerCount, 255),
                                   QStringLiteral("Open")));
    const QList<QImage> before = canvas->layers;
    ViewNavigator *navigation = canvas->navigation();
    QSignalSpy zoomed(canvas, &TabletCanvas::zoomChanged);

    if (entry == "zoomIn") {
        press(window->zoomInAction->shortcut());
        QCOMPARE(navigation->zoomStep(), 1);
        QCOMPARE(zoomed.count(), 1);
        QVERIFY(window->zoomButton->isChecked()); // the panel shows it
    } else if (entry == "zoomOut") {
        press(window->zoomOutAction->shortcut());
        QCOMPARE(navigation->zoomStep(), -1);
        QCOMPARE(canvas->zoomReduction, 2);
    } else if (entry == "fit") {
        press(window->fitPictureAction->shortcut());
        QCOMPARE(navigation->zoomStep(), -1);
    } else if (entry == "actual") {
        navigation->zoomBy(-3, QPointF(10, 10));
        press(window->actualPixelsAction->shortcut());
        QCOMPARE(navigation->zoomStep(), 0);
    } else if (entry == "left") {
        press(window->rotateLeftAction->shortcut());
        QCOMPARE(canvas->viewRotation, 345);
    } else if (entry == "right") {
        press(window->rotateRightAction->shortcut());
        press(window->rotateRightAction->shortcut());
        QCOMPARE(canvas->viewRotation, 30);
    } else if (entry == "reset") {
        navigation->rotateBy(75);
        press(window->resetRotationAction->shortcut());
        QCOMPARE(canvas->viewRotation, 0);
    } else if (entry == "mirror") {
        press(window->mirrorViewAction->shortcut());
        QVERIFY(canvas->viewMirrored);
        QVERIFY(window->mirrorViewAction->isChecked());
        press(window->mirrorViewAction->shortcut());
        QVERIFY(!canvas->viewMirrored);
    } else if (entry == "panel") {
        press(window->showPanelAction->shortcut());
        QVERIFY(!window->panButton->isVisible());
        QVERIFY(!window->showPanelAction->isChecked());
        press(window->showPanelAction->shortcut());
        QVERIFY(window->panButton->isVisible());
        QVERIFY(window->layerButtons[0]->isVisible());
    }
    QCOMPARE(canvas->layers, before);
}

void TestViewMenu::keysEveryWindowManagerKnows_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y) << "redo";
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) << "redo";
    QTest::newRow("Ctrl+Shift+S") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "saveAs";
}

// Redo and Save As answer their usual keys whatever the platform's standard
// lists hold (the offscreen platform's Save As list is empty).
void TestViewMenu::keysEveryWindowManagerKnows()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, action);
    makeWindow();
    QAction *target = action == "redo" ? window->redoAction : window->saveAsAction;
    // Only the key's reaching the action is tested: Save As's dialog stays shut.
    target->disconnect(window.get());
    target->setEnabled(true);
    QSignalSpy triggered(target, &QAction::triggered);
    press(key);
    QCOMPARE(triggered.count(), 1);
}

// Space held, a drag pans: right after the start, after a click on a panel
// button, after a menu left with Escape (which leaves no menu or title
// highlighted) and after a dialog.
void TestViewMenu::spacePansAfterStartPanelMenuAndDialog()
{
    makeWindow();
    const auto spacePans = [this](const char *after) {
        const QPoint before = canvas->panOffset;
        const QList<QImage> layers = canvas->layers;
        QTest::keyPress(window->windowHandle(), Qt::Key_Space);
        windowMouse(canvas, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton,
                    Qt::LeftButton);
        windowMouse(canvas, QEvent::MouseMove, QPoint(280, 290), Qt::LeftButton, Qt::NoButton);
        windowMouse(canvas, QEvent::MouseMove, QPoint(250, 260), Qt::LeftButton, Qt::NoButton);
        windowMouse(canvas, QEvent::MouseButtonRelease, QPoint(250, 260), Qt::NoButton,
                    Qt::LeftButton);
        QTest::keyRelease(window->windowHandle(), Qt::Key_Space);
        if (canvas->panOffset != before + QPoint(50, 40) || canvas->layers != layers) {
            qWarning("%s: panned by %d,%d", after, canvas->panOffset.x() - before.x(),
                     canvas->panOffset.y() - before.y());
            return false;
        }
        return true;
    };
    canvas->layers[1] = QImage(QSize(4000, 4000), TabletCanvas::LayerFormat);
    canvas->panOffset = QPoint(1000, 1000);
    QVERIFY(spacePans("the start"));

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      window->pencilButton->geometry().center());
    QVERIFY(spacePans("a panel click"));

    // A menu of the bar opened by a click on its title, closed with Escape.
    const QRect viewTitle = window->menuBar()->actionGeometry(window->viewMenu->menuAction());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      window->menuBar()->mapTo(window.get(), viewTitle.center()));
    QTRY_VERIFY(window->viewMenu->isVisible());
    QTest::keyClick(window->viewMenu, Qt::Key_Escape);
    QTRY_COMPARE(window->focusWidget(), canvas);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(window->menuBar()->activeAction(), nullptr);
    QVERIFY(!window->menuBar()->hasFocus());
    // The offscreen platform hands the activation back to no window once a
    // popup closes; a desktop gives it back to the window the popup was of.
    QApplication::setActiveWindow(window.get());
    QTRY_COMPARE(QApplication::focusWidget(), canvas);
    QVERIFY(spacePans("a menu left with Escape"));

    // The colour dialog, accepted.
    driver.expect([](QDialog *dialog) {
        if (!qobject_cast<QColorDialog *>(dialog))
            return false;
        dialog->accept();
        return true;
    });
    window->colorAction->trigger();
    QTRY_VERIFY(driver.allHandled());
    QCOMPARE(window->focusWidget(), canvas);
    QApplication::setActiveWindow(window.get()); // as above
    QTRY_COMPARE(QApplication::focusWidget(), canvas);
    QVERIFY(spacePans("a dialog"));
}

void TestViewMenu::smallWindowKeepsEveryButtonReachable_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("400 x 300") << QSize(400, 300);
    QTest::newRow("420 x 320") << QSize(420, 320);
    QTest::newRow("400 x 420") << QSize(400, 420);
    QTest::newRow("600 x 300") << QSize(600, 300);
}

// Down to 400 x 300 every panel button lies whole on the canvas, overlaps no
// other, and a click on its middle reaches it.
void TestViewMenu::smallWindowKeepsEveryButtonReachable()
{
    QFETCH(QSize, size);
    makeWindow(size);
    QTRY_COMPARE(window->size(), size);
    const QRect area = canvas->geometry();
    QList<QPushButton *> buttons;
    for (int i = 0; i < 5; ++i)
        buttons << window->layerButtons[i] << window->visibilityButtons[i]
                << window->widthPresetButtons[i] << window->opacityPresetButtons[i];
    buttons << window->brushButton << window->pencilButton << window->eraserButton
            << window->widthSetButton << window->opacitySetButton << window->zoomButton
            << window->panButton;
    for (QPushButton *button : buttons) {
        const QRect place = button->geometry();
        QVERIFY2(area.contains(place),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is off the canvas")
                                    .arg(button->text())
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(place.width())
                                    .arg(place.height())));
        QVERIFY(place.width() >= 24 && place.height() >= 24);
        for (QPushButton *other : buttons)
            QVERIFY(other == button || !other->geometry().intersects(place));
    }
    // Clicks reach them: the sheet button asks, so the Pan button is clicked.
    for (QPushButton *button : {window->panButton, window->layerButtons[4], window->eraserButton}) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        QCOMPARE(clicked.count(), 1);
    }
}

// In a window smaller still, Show Panel's key hides the panel and brings it
// back.
void TestViewMenu::panelHidesAndShowsBelowSmallest()
{
    makeWindow(QSize(300, 200));
    QVERIFY(window->panButton->isVisible());
    press(window->showPanelAction->shortcut());
    for (QPushButton *button : {window->panButton, window->layerButtons[0], window->brushButton})
        QVERIFY(!button->isVisible());
    press(window->showPanelAction->shortcut());
    for (QPushButton *button : {window->panButton, window->layerButtons[0], window->brushButton})
        QVERIFY(button->isVisible());
}

// A window's place and size are kept in the settings and come back in the
// next run's window; without them the window is maximized, as designed.
void TestViewMenu::geometryKeptBetweenRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath(QStringLiteral("nibora.conf")), QSettings::IniFormat);
    makeWindow(QSize(520, 410));
    window->move(30, 40);
    QTRY_COMPARE(window->size(), QSize(520, 410));
    const QRect kept = window->geometry();
    window->saveWindowGeometry(settings);
    window.reset();

    auto *next = new TabletCanvas;
    window = std::make_unique<MainWindow>(next);
    QVERIFY(window->isMaximized()); // nothing restored yet
    window->restoreWindowGeometry(settings);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!window->isMaximized());
    QTRY_COMPARE(window->geometry(), kept);

    // Empty settings leave the window maximized, as at every start before.
    QSettings none(dir.filePath(QStringLiteral("none.conf")), QSettings::IniFormat);
    auto *third = new TabletCanvas;
    MainWindow fresh(third);
    fresh.restoreWindowGeometry(none);
    QVERIFY(fresh.isMaximized());
}

QTEST_MAIN(TestViewMenu)
#include "tst_viewmenu.moc"
