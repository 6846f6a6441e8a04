#include "ui/mainwindow.h"

#include "canvas/tabletcanvas.h"

MainWindow::MainWindow(TabletCanvas *canvas) : QMainWindow(nullptr)
{
    showMaximized();
    this->canvas = canvas;

    // Menus: createActions() and createMenus() go here.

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
