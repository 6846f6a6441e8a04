#include "ui/mainwindow.h"

#include "brush/brushcollection.h"
#include "brush/librarybrush.h"
#include "canvas/tabletcanvas.h"
#include "canvas/viewnavigator.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "io/layeredpicture.h"
#include "raster/memorybudget.h"
#include "ui/brushlibrarydialog.h"
#include "ui/closeprompt.h"
#include "ui/filecommands.h"
#include "ui/panellayout.h"
#include "ui/panelstate.h"
#include "ui/penpresets.h"
#include "ui/recentfiles.h"
#include "ui/tabletdialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

MainWindow::MainWindow(TabletCanvas *canvas) : QMainWindow(nullptr)
{
    // Restored from maximized, the window is a normal one: three quarters of
    // the screen's available area, centred, its title bar on the screen.
    const QRect available = screen()->availableGeometry();
    QRect normal(QPoint(0, 0), available.size() * 3 / 4);
    normal.moveCenter(available.center());
    setGeometry(normal);
    showMaximized();
    this->canvas = canvas;
    document = canvas->document();

    fileCommands = new FileCommands(canvas, this);
    createActions();
    createMenus();

    // The panel floats over the canvas: its buttons are children of the window
    // but stay out of its layout; the panel layout keeps them at the canvas's
    // bottom. The window is already shown, so each button must be shown
    // explicitly. A click leaves the keyboard with the canvas, where Space
    // pans; Tab still reaches the buttons.
    panelLayout = new PanelLayout(canvas, this);
    for (const PanelButton &entry : panelButtons()) {
        QPushButton *button = new QPushButton(QString::fromLatin1(entry.caption), this);
        button->setFocusPolicy(Qt::TabFocus);
        button->show();
        panelLayout->add(button, QRect(entry.position, entry.size));
        *entry.button = button;
    }

    canvas->penColor = Qt::black;
    canvas->saturationSource = 3;
    canvas->widthSource = 0;
    canvas->alphaSource = 0;

    setWindowTitle(tr("Nibora"));
    setCursor(Qt::CrossCursor);
    setCentralWidget(canvas);
    setAcceptDrops(true);

    // The central widget was added after the buttons and would cover them.
    // The panel shows what each click changed, once its slot has run.
    panelState = new PanelState(this);
    for (const PanelButton &entry : panelButtons()) {
        (*entry.button)->raise();
        connect(*entry.button, &QPushButton::clicked, this, entry.slot);
        connect(*entry.button, &QPushButton::clicked, panelState, &PanelState::refresh);
    }
    // The window is shown already, and a central widget would be shown only
    // once the event loop runs: hidden, the canvas could not take the
    // keyboard, which the window, activated, would give to the first button.
    canvas->show();
    canvas->setFocus();
    // The zoom the canvas's own navigation or the View menu set shows on
    // the panel; the mirror entry follows the view.
    connect(canvas, &TabletCanvas::zoomChanged, panelState, &PanelState::refresh);
    connect(canvas->navigation(), &ViewNavigator::turnChanged, this,
            [this] { mirrorViewAction->setChecked(this->canvas->viewMirrored); });

    canvas->minOpacity = 0;
    canvas->minWidth = 0;
    canvas->opacityDivisor = 1;
    canvas->widthDivisor = 100;
    panelState->refresh();
    // An opened picture brings its own layers' visibility.
    connect(fileCommands, &FileCommands::pictureReplaced, panelState, &PanelState::refresh);

    // Closing asks while the picture has changes no file holds.
    connect(document, &PictureDocument::fileNameChanged, this, &MainWindow::showFile);
    connect(document, &PictureDocument::savedChanged, this, &MainWindow::showFile);
    connect(document, &PictureDocument::currentLayerChanged, panelState, &PanelState::refresh);
    closePrompt = new ClosePrompt(this, document, [this] { return fileCommands->save(); });

    // A picture that could not grow (with the window, or under a stroke)
    // stays as it was; one box, without blocking, says why.
    connect(&canvas->memoryBudget(), &MemoryBudget::refused, this, [this](const QString &reason) {
        auto *box = findChild<QMessageBox *>(QStringLiteral("memoryRefusal"));
        if (!box) {
            box = new QMessageBox(QMessageBox::Warning, tr("Not Enough Memory"), QString(),
                                  QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("memoryRefusal"));
            box->setText(tr("The picture keeps its size."));
        }
        box->setInformativeText(reason);
        if (!box->isVisible())
            box->open();
    });
}

// Tearing the window down hides it, which ends a stroke still in progress;
// what that stroke's step signals must not reach this window's handlers,
// whose members are gone by then.
MainWindow::~MainWindow()
{
    fileCommands->disconnect(this);
    document->disconnect(this);
    canvas->memoryBudget().disconnect(this);
}

// A library brush that is the tool is named after the picture.
void MainWindow::showFile()
{
    const QString fileName = document->fileName();
    const QString brushPart = libraryBrush.isEmpty()
            ? QString()
            : QStringLiteral(" \u2014 ") + tr("Brush %1").arg(libraryBrush);
    if (fileName.isEmpty()) {
        setWindowFilePath(QString());
        setWindowTitle(tr("Nibora") + brushPart);
        return;
    }
    setWindowFilePath(fileName);
    setWindowTitle(brushPart.isEmpty()
                           ? QString()
                           : QFileInfo(fileName).fileName() + QStringLiteral("[*]") + brushPart);
    setWindowModified(!document->isSaved());
}

void MainWindow::restoreWindowGeometry(const QSettings &settings)
{
    const QByteArray saved = settings.value(QLatin1String(GeometryKey)).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
}

void MainWindow::saveWindowGeometry(QSettings &settings) const
{
    settings.setValue(QLatin1String(GeometryKey), saveGeometry());
}

// Menus and menu commands

// A standard key's sequences on this platform and the given ones beside
// them: some platforms' lists leave out keys painters expect.
static QList<QKeySequence> keysWith(QKeySequence::StandardKey standard,
                                    std::initializer_list<QKeySequence> added)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence &key : added) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

void MainWindow::createActions()
{
    colorAction = new QAction(tr("&Brush Color..."), this);
    colorAction->setShortcut(QKeySequence(tr("Ctrl+C")));
    connect(colorAction, &QAction::triggered, this, &MainWindow::brushColorAct);

    brushLibraryAction = new QAction(tr("Brush &Library..."), this);
    brushLibraryAction->setStatusTip(tr("Paint with a brush of the MyPaint collection"));
    connect(brushLibraryAction, &QAction::triggered, this, &MainWindow::brushLibraryAct);

    // Whatever the width source: the canvas scales the width it maps.
    thinnerAction = new QAction(tr("&Thinner"), this);
    thinnerAction->setShortcut(QKeySequence(tr("[")));
    connect(thinnerAction, &QAction::triggered, canvas, [this] { canvas->stepWidthScale(-1); });
    thickerAction = new QAction(tr("T&hicker"), this);
    thickerAction->setShortcut(QKeySequence(tr("]")));
    connect(thickerAction, &QAction::triggered, canvas, [this] { canvas->stepWidthScale(1); });

    layerOpacityAction = new QAction(tr("&Layer opacity..."), this);
    connect(layerOpacityAction, &QAction::triggered, this, &MainWindow::set2layerAlpha);

    // The window gives the canvas alpha driven by pressure, so that entry is checked.
    alphaByPressure = new QAction(tr("&Pressure"), this);
    alphaByPressure->setCheckable(true);
    alphaByPressure->setChecked(true);
    alphaByTilt = new QAction(tr("&Tilt"), this);
    alphaByTilt->setCheckable(true);
    alphaByTilt->setStatusTip(tr("Opaque with the pen upright, fading to a quarter as it leans "
                                 "to 60 degrees"));
    alphaOff = new QAction(tr("No Alpha Channel"), this);
    alphaOff->setCheckable(true);
    alphaGroup = new QActionGroup(this);
    alphaGroup->setExclusive(true);
    alphaGroup->addAction(alphaByPressure);
    alphaGroup->addAction(alphaByTilt);
    alphaGroup->addAction(alphaOff);
    connect(alphaGroup, &QActionGroup::triggered, this, &MainWindow::alphaActionTriggered);

    saturationByVTilt = new QAction(tr("&Vertical Tilt"), this);
    saturationByVTilt->setCheckable(true);
    saturationByVTilt->setStatusTip(
            tr("Saturation from the pen's tilt toward you: none at 60 "
               "degrees away, half upright, full at 60 degrees toward you"));
    saturationByHTilt = new QAction(tr("&Horizontal Tilt"), this);
    saturationByHTilt->setCheckable(true);
    saturationByHTilt->setStatusTip(tr("Saturation from the pen's sideways tilt: none at 60 "
                                       "degrees left, half upright, full at 60 degrees right"));
    saturationByPressure = new QAction(tr("&Pressure"), this);
    saturationByPressure->setCheckable(true);
    saturationOff = new QAction(tr("&No Color Saturation"), this);
    saturationOff->setCheckable(true);
    saturationOff->setChecked(true);
    saturationGroup = new QActionGroup(this);
    saturationGroup->setExclusive(true);
    saturationGroup->addAction(saturationByVTilt);
    saturationGroup->addAction(saturationByHTilt);
    saturationGroup->addAction(saturationByPressure);
    saturationGroup->addAction(saturationOff);
    connect(saturationGroup, &QActionGroup::triggered, this, &MainWindow::saturationActionTriggered);

    widthByPressure = new QAction(tr("&Pressure"), this);
    widthByPressure->setCheckable(true);
    widthByPressure->setChecked(true);
    widthByTilt = new QAction(tr("&Tilt"), this);
    widthByTilt->setCheckable(true);
    widthByTilt->setStatusTip(tr("Like a pencil on its side: 1 pixel upright, one pixel more "
                                 "for every 3 degrees the pen leans, 21 pixels at 60 degrees"));
    widthFixed = new QAction(tr("&Fixed"), this);
    widthFixed->setCheckable(true);
    widthGroup = new QActionGroup(this);
    widthGroup->setExclusive(true);
    widthGroup->addAction(widthByPressure);
    widthGroup->addAction(widthByTilt);
    widthGroup->addAction(widthFixed);
    connect(widthGroup, &QActionGroup::triggered, this, &MainWindow::lineWidthActionTriggered);

    newAction = new QAction(tr("&New..."), this);
    newAction->setShortcuts(QKeySequence::New);
    connect(newAction, &QAction::triggered, fileCommands, &FileCommands::newPicture);

    quitAction = new QAction(tr("E&xit"), this);
    quitAction->setShortcuts(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    openAction = new QAction(tr("&Open..."), this);
    openAction->setShortcuts(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &MainWindow::loadAct);

    saveAction = new QAction(tr("Sa&ve"), this);
    saveAction->setShortcuts(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, fileCommands, &FileCommands::save);

    saveAsAction = new QAction(tr("&Save As..."), this);
    saveAsAction->setShortcuts(keysWith(QKeySequence::SaveAs, {QKeySequence(tr("Ctrl+Shift+S"))}));
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::saveAct);

    exportAction = new QAction(tr("&Export Picture..."), this);
    exportAction->setShortcut(QKeySequence(tr("Ctrl+E")));
    connect(exportAction, &QAction::triggered, fileCommands, &FileCommands::exportPicture);

    // Their texts name the step ("Undo Stroke"); they wait for the pen's release.
    undoAction = document->history()->createUndoAction(this, tr("&Undo"));
    undoAction->setShortcuts(QKeySequence::Undo);
    redoAction = document->history()->createRedoAction(this, tr("&Redo"));
    redoAction->setShortcuts(keysWith(
            QKeySequence::Redo, {QKeySequence(tr("Ctrl+Shift+Z")), QKeySequence(tr("Ctrl+Y"))}));

    pasteAction = new QAction(tr("&Paste"), this);
    pasteAction->setShortcuts(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, &MainWindow::pasteAct);
    // Ctrl+C is the colour dialog's.
    copyPictureAction = new QAction(tr("&Copy Picture"), this);
    copyPictureAction->setShortcut(QKeySequence(tr("Ctrl+Shift+C")));
    connect(copyPictureAction, &QAction::triggered, this, &MainWindow::copyPictureAct);

    aboutAction = new QAction(tr("A&bout"), this);
    aboutAction->setShortcut(QKeySequence(tr("Ctrl+B")));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::aboutAct);

    // Where Ctrl+Q already quits, sharing it would make the key ambiguous and
    // trigger neither action, so About Qt only takes it where it is free.
    aboutQtAction = new QAction(tr("About &Qt"), this);
    const QKeySequence aboutQtKey(tr("Ctrl+Q"));
    if (!QKeySequence::keyBindings(QKeySequence::Quit).contains(aboutQtKey))
        aboutQtAction->setShortcut(aboutQtKey);
    connect(aboutQtAction, &QAction::triggered, qApp, &QApplication::aboutQt);

    tabletDialogs = new TabletDialogs(canvas, this);
    createViewActions();
}

void MainWindow::createViewActions()
{
    ViewNavigator *navigation = canvas->navigation();
    zoomInAction = new QAction(tr("Zoom &In"), this);
    zoomInAction->setShortcuts(QKeySequence::ZoomIn);
    connect(zoomInAction, &QAction::triggered, navigation,
            [navigation] { navigation->zoomAboutCentre(1); });
    zoomOutAction = new QAction(tr("Zoom &Out"), this);
    zoomOutAction->setShortcuts(QKeySequence::ZoomOut);
    connect(zoomOutAction, &QAction::triggered, navigation,
            [navigation] { navigation->zoomAboutCentre(-1); });
    fitPictureAction = new QAction(tr("&Fit Picture"), this);
    fitPictureAction->setShortcut(QKeySequence(tr("Ctrl+0")));
    connect(fitPictureAction, &QAction::triggered, navigation, &ViewNavigator::fitPicture);
    actualPixelsAction = new QAction(tr("&Actual Pixels"), this);
    actualPixelsAction->setShortcut(QKeySequence(tr("Ctrl+1")));
    connect(actualPixelsAction, &QAction::triggered, navigation, &ViewNavigator::actualPixels);

    rotateLeftAction = new QAction(tr("Rotate &Left"), this);
    rotateLeftAction->setShortcut(QKeySequence(tr("Ctrl+[")));
    connect(rotateLeftAction, &QAction::triggered, navigation,
            [navigation] { navigation->rotateBy(-ViewNavigator::RotationStep); });
    rotateRightAction = new QAction(tr("Rotate &Right"), this);
    rotateRightAction->setShortcut(QKeySequence(tr("Ctrl+]")));
    connect(rotateRightAction, &QAction::triggered, navigation,
            [navigation] { navigation->rotateBy(ViewNavigator::RotationStep); });
    resetRotationAction = new QAction(tr("Rese&t Rotation"), this);
    resetRotationAction->setShortcut(QKeySequence(tr("Ctrl+\\")));
    connect(resetRotationAction, &QAction::triggered, navigation, &ViewNavigator::resetRotation);
    mirrorViewAction = new QAction(tr("&Mirror View"), this);
    mirrorViewAction->setCheckable(true);
    mirrorViewAction->setShortcut(QKeySequence(tr("Ctrl+M")));
    connect(mirrorViewAction, &QAction::triggered, navigation, &ViewNavigator::setMirrored);

    showPanelAction = new QAction(tr("Show &Panel"), this);
    showPanelAction->setCheckable(true);
    showPanelAction->setChecked(true);
    // Tab itself moves the keyboard through the panel's buttons.
    showPanelAction->setShortcut(QKeySequence(tr("Ctrl+Tab")));
    connect(showPanelAction, &QAction::triggered, this, &MainWindow::showPanel);
    fullScreenAction = new QAction(tr("F&ull Screen"), this);
    fullScreenAction->setCheckable(true);
    fullScreenAction->setShortcuts(QKeySequence::FullScreen);
    connect(fullScreenAction, &QAction::triggered, this, &MainWindow::setFullScreen);
}

void MainWindow::showPanel(bool shown)
{
    for (const PanelButton &entry : panelButtons())
        (*entry.button)->setVisible(shown);
    showPanelAction->setChecked(shown);
}

void MainWindow::setFullScreen(bool fullScreen)
{
    if (fullScreen == isFullScreen())
        return;
    if (fullScreen) {
        maximizedBeforeFullScreen = isMaximized();
        showFullScreen();
    } else if (maximizedBeforeFullScreen) {
        showMaximized();
    } else {
        showNormal();
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && fullScreenAction)
        fullScreenAction->setChecked(isFullScreen());
    QMainWindow::changeEvent(event);
}

// Escape out of a menu of the bar leaves the bar waiting for keys, its title
// still marked: the bar lets go of the keyboard instead.
void MainWindow::leaveMenuBar()
{
    if (QApplication::activePopupWidget())
        return;
    if (menuBar()->hasFocus() || menuBar()->activeAction()) {
        menuBar()->setActiveAction(nullptr);
        canvas->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(newAction);
    fileMenu->addAction(openAction);
    recentMenu = new QMenu(tr("Open &Recent"), this);
    fileMenu->addMenu(recentMenu);
    connect(recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    connect(fileCommands->recentFiles(), &RecentFiles::changed, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addAction(exportAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);

    editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(undoAction);
    editMenu->addAction(redoAction);
    editMenu->addSeparator();
    editMenu->addAction(copyPictureAction);
    editMenu->addAction(pasteAction);

    viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(zoomInAction);
    viewMenu->addAction(zoomOutAction);
    viewMenu->addAction(fitPictureAction);
    viewMenu->addAction(actualPixelsAction);
    viewMenu->addSeparator();
    viewMenu->addAction(rotateLeftAction);
    viewMenu->addAction(rotateRightAction);
    viewMenu->addAction(resetRotationAction);
    viewMenu->addAction(mirrorViewAction);
    viewMenu->addSeparator();
    viewMenu->addAction(showPanelAction);
    viewMenu->addAction(fullScreenAction);

    brushMenu = menuBar()->addMenu(tr("&Brush"));
    brushMenu->addAction(colorAction);
    brushMenu->addAction(brushLibraryAction);
    brushMenu->addSeparator();
    brushMenu->addAction(thinnerAction);
    brushMenu->addAction(thickerAction);

    layersMenu = menuBar()->addMenu(tr("&Layers"));
    layersMenu->addAction(layerOpacityAction);

    tabletMenu = menuBar()->addMenu(tr("&Tablet"));

    widthMenu = tabletMenu->addMenu(tr("&Line Width"));
    widthMenu->addAction(widthByPressure);
    widthMenu->addAction(widthByTilt);
    widthMenu->addAction(widthFixed);

    alphaMenu = tabletMenu->addMenu(tr("&Alpha Channel"));
    alphaMenu->addAction(alphaByPressure);
    alphaMenu->addAction(alphaByTilt);
    alphaMenu->addAction(alphaOff);

    saturationMenu = tabletMenu->addMenu(tr("&Color Saturation"));
    saturationMenu->addAction(saturationByVTilt);
    saturationMenu->addAction(saturationByHTilt);
    saturationMenu->addAction(saturationByPressure);
    saturationMenu->addAction(saturationOff);
    tabletMenu->addSeparator();
    tabletMenu->addAction(tabletDialogs->pressureCurveAction);
    tabletMenu->addAction(tabletDialogs->smoothingAction);
    tabletMenu->addAction(tabletDialogs->testTabletAction);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(aboutAction);
    helpMenu->addAction(aboutQtAction);

    // The bar's menus, once closed, leave the keyboard with the canvas.
    for (QAction *entry : menuBar()->actions()) {
        if (QMenu *menu = entry->menu())
            connect(menu, &QMenu::aboutToHide, this, &MainWindow::leaveMenuBar,
                    Qt::QueuedConnection);
    }
}

void MainWindow::brushColorAct()
{
    const QColor color = QColorDialog::getColor(canvas->penColor);
    if (color.isValid())
        canvas->penColor = color;
}

void MainWindow::alphaActionTriggered(QAction *action)
{
    if (action == alphaByPressure)
        canvas->alphaSource = 0;
    else if (action == alphaByTilt)
        canvas->alphaSource = 1;
    else
        canvas->alphaSource = 2;
}

void MainWindow::lineWidthActionTriggered(QAction *action)
{
    if (action == widthByPressure)
        canvas->widthSource = 0;
    else if (action == widthByTilt)
        canvas->widthSource = 1;
    else
        canvas->widthSource = 2;
}

void MainWindow::saturationActionTriggered(QAction *action)
{
    if (action == saturationByVTilt)
        canvas->saturationSource = 0;
    else if (action == saturationByHTilt)
        canvas->saturationSource = 1;
    else if (action == saturationByPressure)
        canvas->saturationSource = 2;
    else
        canvas->saturationSource = 3;
}

// Has the current layer turned into a uniform white sheet of the chosen
// opacity, at the layer's own size (a loaded picture may differ from the
// canvas's).
void MainWindow::set2layerAlpha()
{
    bool ok = false;
    const int opacity = QInputDialog::getInt(
            this, tr("Opacity of middle layer 0-255"), tr("opacity:"),
            document->layerOpacity().at(document->currentLayerIndex()), 0, 255, 1, &ok);
    if (!ok)
        return;
    canvas->laySheet(opacity);
}

void MainWindow::saveAct()
{
    fileCommands->saveAs();
}

void MainWindow::loadAct()
{
    fileCommands->open();
}

// Numbered, the newest first; the full path in the tooltip. Disabled while
// the list is empty.
void MainWindow::fillRecentMenu()
{
    // Later: this may run from one of the entries' own triggered signal.
    for (QAction *old : recentMenu->actions()) {
        recentMenu->removeAction(old);
        old->deleteLater();
    }
    const QStringList files = fileCommands->recentFiles()->files();
    for (int i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files.at(i)).fileName();
        QString label = name;
        label.replace(QLatin1Char('&'), QLatin1String("&&"));
        if (i < 9)
            label = QStringLiteral("&%1 %2").arg(i + 1).arg(label);
        QAction *action = recentMenu->addAction(label);
        action->setData(files.at(i));
        action->setToolTip(QDir::toNativeSeparators(files.at(i)));
        const QString fileName = files.at(i);
        connect(action, &QAction::triggered, fileCommands,
                [this, fileName] { fileCommands->openRecent(fileName); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}

void MainWindow::pasteAct()
{
    const QImage image = QGuiApplication::clipboard()->image();
    if (!image.isNull())
        canvas->pasteImage(image);
}

void MainWindow::copyPictureAct()
{
    const LayeredPicture picture(document->layers(), document->layerOpacity());
    QGuiApplication::clipboard()->setImage(picture.flattened());
}

// The first local file of a drop, where Nibora reads its kind: an
// OpenRaster file or an image QImageReader knows by its suffix.
static QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        if (suffix == "ora" || QImageReader::supportedImageFormats().contains(suffix))
            return path;
    }
    return QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Opened once the drop is over: the questions Open may ask are modal, and
// the drag's source waits for the drop to end.
void MainWindow::dropEvent(QDropEvent *event)
{
    const QString fileName = droppedFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    QTimer::singleShot(0, fileCommands, [this, fileName] { fileCommands->openFile(fileName); });
}

void MainWindow::aboutAct()
{
    QMessageBox::about(this, tr("About Nibsora"),
                       tr("This program shows how a pen tablet is used with Qt: pen pressure "
                          "drives the opacity and the width of every stroke.\n\n"
                          "Adapted for the pen device by the Nibora developers."));
}

// Tool panel

std::array<MainWindow::PanelButton, MainWindow::PanelButtonCount> MainWindow::panelButtons()
{
    const QSize square(36, 36);
    const QSize tool(74, 36);
    const QSize wide(48, 36);
    return {{
            {&layerButtons[0], "L1", square, {670, 765}, &MainWindow::ba11},
            {&layerButtons[1], "L2", square, {670, 801}, &MainWindow::ba21},
            {&layerButtons[2], "L3", square, {670, 837}, &MainWindow::ba31},
            {&layerButtons[3], "L4", square, {670, 873}, &MainWindow::ba41},
            {&layerButtons[4], "L5", square, {670, 909}, &MainWindow::ba51},
            {&visibilityButtons[0], "V", square, {706, 765}, &MainWindow::ba12},
            {&visibilityButtons[1], "V", square, {706, 801}, &MainWindow::ba22},
            {&visibilityButtons[2], "V", square, {706, 837}, &MainWindow::ba32},
            {&visibilityButtons[3], "V", square, {706, 873}, &MainWindow::ba42},
            {&visibilityButtons[4], "V", square, {706, 909}, &MainWindow::ba52},
            {&brushButton, "Brush", tool, {10, 765}, &MainWindow::setBlack},
            {&pencilButton, "Pencil", tool, {10, 801}, &MainWindow::setPencil},
            {&eraserButton, "Eracer", tool, {10, 837}, &MainWindow::setEracer},
            {&widthPresetButtons[0], "w1", square, {10, 873}, &MainWindow::setW1},
            {&widthPresetButtons[1], "w2", square, {46, 873}, &MainWindow::setW2},
            {&widthPresetButtons[2], "w3", square, {82, 873}, &MainWindow::setW3},
            {&widthPresetButtons[3], "w4", square, {118, 873}, &MainWindow::setW4},
            {&widthPresetButtons[4], "w5", square, {154, 873}, &MainWindow::setW5},
            {&widthSetButton, "Set...", wide, {190, 873}, &MainWindow::setW},
            {&opacityPresetButtons[0], "o1", square, {10, 909}, &MainWindow::setO1},
            {&opacityPresetButtons[1], "o2", square, {46, 909}, &MainWindow::setO2},
            {&opacityPresetButtons[2], "o3", square, {82, 909}, &MainWindow::setO3},
            {&opacityPresetButtons[3], "o4", square, {118, 909}, &MainWindow::setO4},
            {&opacityPresetButtons[4], "o5", square, {154, 909}, &MainWindow::setO5},
            {&opacitySetButton, "Set...", wide, {190, 909}, &MainWindow::setO},
            {&zoomButton, "Zoom", wide, {238, 909}, &MainWindow::zoom},
            {&panButton, "Pan", wide, {286, 909}, &MainWindow::pan},
    }};
}

void MainWindow::CreateCanvasesToIndex(int n)
{
    document->setCurrentLayer(n - 1);
}

void MainWindow::ba11()
{
    CreateCanvasesToIndex(1);
}
void MainWindow::ba21()
{
    CreateCanvasesToIndex(2);
}
void MainWindow::ba31()
{
    CreateCanvasesToIndex(3);
}
void MainWindow::ba41()
{
    CreateCanvasesToIndex(4);
}
void MainWindow::ba51()
{
    CreateCanvasesToIndex(5);
}

// A layer's entry is its sheet opacity while shown and the bitwise complement
// of it while hidden: every value, 0 included, has a negative twin, the
// display skips negative entries, and two toggles restore the value exactly.
// The "V" button follows through the document's layerOpacityChanged.
void MainWindow::toggleLayerVisibility(int index)
{
    document->setLayerOpacity(index, ~document->layerOpacity().at(index));
}

void MainWindow::ba12()
{
    toggleLayerVisibility(0);
}
void MainWindow::ba22()
{
    toggleLayerVisibility(1);
}
void MainWindow::ba32()
{
    toggleLayerVisibility(2);
}
void MainWindow::ba42()
{
    toggleLayerVisibility(3);
}
void MainWindow::ba52()
{
    toggleLayerVisibility(4);
}

void MainWindow::setBlack()
{
    choosePanelTool(TabletCanvas::BrushTool);
}
void MainWindow::setPencil()
{
    choosePanelTool(TabletCanvas::PencilTool);
}
void MainWindow::setEracer()
{
    choosePanelTool(TabletCanvas::EraserTool);
}

// A panel tool takes over from a library brush.
void MainWindow::choosePanelTool(int tool)
{
    canvas->compositionMode = tool;
    if (!canvas->libraryBrush)
        return;
    canvas->libraryBrush.reset();
    libraryBrush.clear();
    showFile();
}

// The collection is read afresh each time, so that brushes installed since
// show. Brushes it cannot read are named in one message over the dialog.
void MainWindow::brushLibraryAct()
{
    const BrushCollection collection = BrushCollection::read(BrushCollection::defaultFolder());
    const QSettings settings(QStringLiteral("Nibora"), QStringLiteral("nibora"));
    auto *dialog = new BrushLibraryDialog(
            collection, settings.value(QLatin1String(LibraryBrushKey)).toString(), this);
    dialog->setObjectName(QStringLiteral("brushLibrary"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { chooseLibraryBrush(dialog->chosenBrush()); });
    dialog->open();
    QString problem;
    if (collection.brushes.isEmpty() && collection.skipped.isEmpty())
        problem = tr("No brushes were found in %1.").arg(QDir::toNativeSeparators(collection.folder));
    else if (!collection.skipped.isEmpty())
        problem = tr("These brushes cannot be used and are left out:\n%1")
                          .arg(collection.skipped.join(QLatin1Char('\n')));
    if (problem.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Brush Library"), problem, QMessageBox::Ok,
                                dialog);
    box->setObjectName(QStringLiteral("brushProblems"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool MainWindow::chooseLibraryBrush(const QString &name)
{
    const QString folder = BrushCollection::defaultFolder();
    QString error;
    std::unique_ptr<LibraryBrush> brush
            = LibraryBrush::load(BrushCollection::fileIn(folder, name), &error);
    if (!brush) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Brush Library"),
                                    tr("The brush %1 cannot be used: %2").arg(name, error),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    canvas->libraryBrush = std::move(brush);
    libraryBrush = name;
    QSettings(QStringLiteral("Nibora"), QStringLiteral("nibora"))
            .setValue(QLatin1String(LibraryBrushKey), name);
    panelState->refresh();
    showFile();
    return true;
}

void MainWindow::applyWidthPreset(int index)
{
    canvas->widthDivisor = WidthPresets[index].divisor;
    canvas->minWidth = WidthPresets[index].minimum;
}

void MainWindow::applyOpacityPreset(int index)
{
    canvas->opacityDivisor = OpacityPresets[index].divisor;
    canvas->minOpacity = OpacityPresets[index].minimum;
}

void MainWindow::setW1()
{
    applyWidthPreset(0);
}
void MainWindow::setW2()
{
    applyWidthPreset(1);
}
void MainWindow::setW3()
{
    applyWidthPreset(2);
}
void MainWindow::setW4()
{
    applyWidthPreset(3);
}
void MainWindow::setW5()
{
    applyWidthPreset(4);
}

void MainWindow::setO1()
{
    applyOpacityPreset(0);
}
void MainWindow::setO2()
{
    applyOpacityPreset(1);
}
void MainWindow::setO3()
{
    applyOpacityPreset(2);
}
void MainWindow::setO4()
{
    applyOpacityPreset(3);
}
void MainWindow::setO5()
{
    applyOpacityPreset(4);
}

// Asks for a minimum, then for a divisor. A cancelled prompt gives back its
// initial value, so each answer is stored as soon as its prompt closes: a
// cancel keeps that setting, and the other prompt is asked all the same.
void MainWindow::askMapping(const QString &minimumTitle, const QString &minimumLabel, int &minimum,
                            int &divisor)
{
    minimum = QInputDialog::getInt(this, minimumTitle, minimumLabel, minimum, 0, 255, 1);
    divisor = QInputDialog::getInt(this, tr("Coof of reduction of preassure"), tr("coof:"), divisor,
                                   0, 255, 1);
}

void MainWindow::setW()
{
    askMapping(tr("Min width"), tr("min width:"), canvas->minWidth, canvas->widthDivisor);
}

void MainWindow::setO()
{
    askMapping(tr("Min opacity"), tr("min opacity:"), canvas->minOpacity, canvas->opacityDivisor);
}

// 1, 2, 4, 8 and round again; the pan offset stays where it is. From any
// other zoom of the View menu's it starts again at 1.
void MainWindow::zoom()
{
    const int z = canvas->zoomFactor;
    const bool cycled = canvas->zoomReduction == 1 && (z == 1 || z == 2 || z == 4);
    canvas->zoomFactor = cycled ? z * 2 : 1;
    canvas->zoomReduction = 1;
    // The offset stays, unless it would show nothing of the picture.
    canvas->keepPictureInView();
    canvas->update();
}

void MainWindow::pan()
{
    canvas->panMode = !canvas->panMode;
}
