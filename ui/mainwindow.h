#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class TabletCanvas;

// The program's window: menus, the canvas as central widget and the tool
// panel floating over the canvas's bottom. Its slots write the canvas's
// settings directly.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(TabletCanvas *canvas);

    TabletCanvas *canvas = nullptr; // the central widget, owned through it

    QAction *colorAction = nullptr;
    QAction *layerOpacityAction = nullptr;
    QActionGroup *alphaGroup = nullptr;
    QAction *alphaByPressure = nullptr;
    QAction *alphaByTilt = nullptr;
    QAction *alphaOff = nullptr;
    QActionGroup *saturationGroup = nullptr;
    QAction *saturationByVTilt = nullptr;
    QAction *saturationByHTilt = nullptr;
    QAction *saturationByPressure = nullptr;
    QAction *saturationOff = nullptr;
    QActionGroup *widthGroup = nullptr;
    QAction *widthByPressure = nullptr;
    QAction *widthByTilt = nullptr;
    QAction *widthFixed = nullptr;
    QAction *quitAction = nullptr;
    QAction *saveAsAction = nullptr;
    QAction *openAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *aboutQtAction = nullptr;

    QMenu *fileMenu = nullptr;
    QMenu *brushMenu = nullptr;
    QMenu *layersMenu = nullptr;
    QMenu *tabletMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QMenu *saturationMenu = nullptr;
    QMenu *widthMenu = nullptr;
    QMenu *alphaMenu = nullptr;

    QPushButton *layerButtons[5] = {};
    QPushButton *visibilityButtons[5] = {};
    QPushButton *brushButton = nullptr;
    QPushButton *pencilButton = nullptr;
    QPushButton *eraserButton = nullptr;
    QPushButton *widthPresetButtons[5] = {};
    QPushButton *widthSetButton = nullptr;
    QPushButton *opacityPresetButtons[5] = {};
    QPushButton *opacitySetButton = nullptr;
    QPushButton *zoomButton = nullptr;
    QPushButton *panButton = nullptr;

private slots:
    void brushColorAct();
    void alphaActionTriggered(QAction *action);
    void lineWidthActionTriggered(QAction *action);
    void saturationActionTriggered(QAction *action);
    void set2layerAlpha();
    void saveAct();
    void loadAct();
    void aboutAct();

private:
    void createActions();
    void createMenus();
};

#endif // MAINWINDOW_H
