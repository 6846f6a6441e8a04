#include "ui/mainwindow.h"

#include "canvas/tabletcanvas.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

MainWindow::MainWindow(TabletCanvas *canvas) : QMainWindow(nullptr)
{
    // Maximizing is a request to the window manager; without one (a bare X
    // server, for instance) the window would keep its default size, so it
    // starts at the size of the screen's available area.
    setGeometry(screen()->availableGeometry());
    showMaximized();
    this->canvas = canvas;

    createActions();
    createMenus();

    // Tool panel: the 27 buttons are created, parented and placed here.

    canvas->penColor = Qt::black;
    canvas->saturationSource = 3;
    canvas->widthSource = 0;
    canvas->alphaSource = 0;

    setWindowTitle(tr("Nibora"));
    setCursor(Qt::CrossCursor);
    setCentralWidget(canvas);

    // Tool panel: the buttons are raised above the canvas and connected here.

    canvas->minOpacity = 0;
    canvas->minWidth = 0;
    canvas->opacityDivisor = 1;
    canvas->widthDivisor = 100;
}

// Menus and menu commands

void MainWindow::createActions()
{
    colorAction = new QAction(tr("&Brush Color..."), this);
    colorAction->setShortcut(QKeySequence(tr("Ctrl+C")));
    connect(colorAction, &QAction::triggered, this, &MainWindow::brushColorAct);

    layerOpacityAction = new QAction(tr("&Layer opacity..."), this);
    connect(layerOpacityAction, &QAction::triggered, this, &MainWindow::set2layerAlpha);

    // The canvas starts with alpha driven by pressure, so that entry is checked.
    alphaByPressure = new QAction(tr("&Pressure"), this);
    alphaByPressure->setCheckable(true);
    alphaByPressure->setChecked(true);
    alphaByTilt = new QAction(tr("&Tilt"), this);
    alphaByTilt->setCheckable(true);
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
    saturationByHTilt = new QAction(tr("&Horizontal Tilt"), this);
    saturationByHTilt->setCheckable(true);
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
    widthFixed = new QAction(tr("&Fixed"), this);
    widthFixed->setCheckable(true);
    widthGroup = new QActionGroup(this);
    widthGroup->setExclusive(true);
    widthGroup->addAction(widthByPressure);
    widthGroup->addAction(widthByTilt);
    widthGroup->addAction(widthFixed);
    connect(widthGroup, &QActionGroup::triggered, this, &MainWindow::lineWidthActionTriggered);

    quitAction = new QAction(tr("E&xit"), this);
    quitAction->setShortcuts(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    openAction = new QAction(tr("&Open..."), this);
    openAction->setShortcuts(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &MainWindow::loadAct);

    saveAsAction = new QAction(tr("&Save As..."), this);
    saveAsAction->setShortcuts(QKeySequence::SaveAs);
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::saveAct);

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
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(openAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);

    brushMenu = menuBar()->addMenu(tr("&Brush"));
    brushMenu->addAction(colorAction);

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

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->addAction(aboutAction);
    helpMenu->addAction(aboutQtAction);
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

// Turns the current layer into a uniform white sheet of the chosen opacity,
// at the layer's own size (a loaded picture may differ from the canvas's).
void MainWindow::set2layerAlpha()
{
    bool ok = false;
    const int opacity
            = QInputDialog::getInt(this, tr("Opacity of middle layer 0-255"), tr("opacity:"),
                                   canvas->layerOpacity[canvas->currentLayerIndex], 0, 255, 1, &ok);
    if (!ok)
        return;

    canvas->layerOpacity[canvas->currentLayerIndex] = opacity;
    QImage &layer = *canvas->currentLayer;
    if (!layer.hasAlphaChannel())
        layer = layer.convertToFormat(TabletCanvas::LayerFormat);
    layer.fill(QColor(255, 255, 255, opacity));
    canvas->update();
}

// A cancelled dialog gives an empty name and is no error: nothing happens.
void MainWindow::saveAct()
{
    const QString proposed = QDir::currentPath() + QStringLiteral("/untitled.png");
    const QString fileName = QFileDialog::getSaveFileName(this, tr("Save Picture"), proposed);
    if (fileName.isEmpty())
        return;
    if (!canvas->saveImage(fileName))
        QMessageBox::information(this, QStringLiteral("Error Saving Picture"),
                                 QStringLiteral("Could not save the image"), QMessageBox::Ok,
                                 QMessageBox::NoButton);
}

void MainWindow::loadAct()
{
    const QString fileName
            = QFileDialog::getOpenFileName(this, tr("Open Picture"), QDir::currentPath());
    if (fileName.isEmpty())
        return;
    if (!canvas->loadImage(fileName))
        QMessageBox::information(this, QStringLiteral("Error Opening Picture"),
                                 QStringLiteral("Could not open picture"), QMessageBox::Ok,
                                 QMessageBox::NoButton);
}

void MainWindow::aboutAct()
{
    QMessageBox::about(this, tr("About Nibsora"),
                       tr("This program shows how a pen tablet is used with Qt: pen pressure "
                          "drives the opacity and the width of every stroke.\n\n"
                          "Adapted for the pen device by the Nibora developers."));
}
