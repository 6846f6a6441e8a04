#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>
#include <QPoint>
#include <QSize>

#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QSettings;
class FileCommands;
class PanelLayout;
class PanelState;
class ClosePrompt;
class PictureDocument;
class QPushButton;
class TabletCanvas;
class TabletDialogs;

// The program's window: menus, the canvas as central widget and the tool
// panel floating over the canvas's bottom. Its slots write the canvas's
// settings directly and change the picture through its document. The title
// names the picture's file, marked while it is unsaved, or says "Nibora"
// while it has none.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(TabletCanvas *canvas);
    ~MainWindow() override;

    // The window's place, size and state (maximized, full screen) as the last
    // run left them, kept in settings under GeometryKey; without them the
    // window stays maximized, as it starts.
    static constexpr const char *GeometryKey = "window/geometry";
    void restoreWindowGeometry(const QSettings &settings);
    void saveWindowGeometry(QSettings &settings) const;

    TabletCanvas *canvas = nullptr; // the central widget, owned through it

    QAction *colorAction = nullptr;
    QAction *brushLibraryAction = nullptr;
    QAction *thinnerAction = nullptr;
    QAction *thickerAction = nullptr;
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
    QAction *newAction = nullptr;
    QAction *quitAction = nullptr;
    QAction *saveAsAction = nullptr;
    QAction *openAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *aboutQtAction = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *copyPictureAction = nullptr;
    QAction *zoomInAction = nullptr;
    QAction *zoomOutAction = nullptr;
    QAction *fitPictureAction = nullptr;
    QAction *actualPixelsAction = nullptr;
    QAction *rotateLeftAction = nullptr;
    QAction *rotateRightAction = nullptr;
    QAction *resetRotationAction = nullptr;
    QAction *mirrorViewAction = nullptr;
    QAction *showPanelAction = nullptr;
    QAction *fullScreenAction = nullptr;

    QMenu *fileMenu = nullptr;
    QMenu *recentMenu = nullptr; // File > Open Recent, made afresh from the list
    QMenu *editMenu = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *brushMenu = nullptr;
    QMenu *layersMenu = nullptr;
    QMenu *tabletMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QMenu *saturationMenu = nullptr;
    QMenu *widthMenu = nullptr;
    QMenu *alphaMenu = nullptr;
    TabletDialogs *tabletDialogs = nullptr; // the Tablet menu's pressure curve and tester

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

    FileCommands *fileCommands = nullptr; // the File menu's commands, a child
    PictureDocument *document = nullptr;  // the canvas's picture
    ClosePrompt *closePrompt = nullptr;   // asks before unsaved work closes, a child

    // QSettings key of the brush last chosen in the library, which the
    // library shows chosen when it opens again.
    static constexpr const char *LibraryBrushKey = "brush/library";
    // Makes the collection's brush of that name the tool; false, with a
    // message, where it cannot be read.
    bool chooseLibraryBrush(const QString &name);
    // The library brush that is the tool; empty while a panel tool is.
    QString libraryBrushName() const { return libraryBrush; }

private slots:
    void brushColorAct();
    void brushLibraryAct();
    void alphaActionTriggered(QAction *action);
    void lineWidthActionTriggered(QAction *action);
    void saturationActionTriggered(QAction *action);
    void set2layerAlpha();
    void saveAct();
    void loadAct();
    void aboutAct();
    // Edit > Paste: the clipboard's image into the current layer, a step;
    // nothing where the clipboard holds none.
    void pasteAct();
    // Edit > Copy Picture: the visible layers flattened onto the clipboard.
    void copyPictureAct();

    // Tool panel: layer selection, visibility, tools, presets, free values, view.
    void ba11();
    void ba21();
    void ba31();
    void ba41();
    void ba51();
    void ba12();
    void ba22();
    void ba32();
    void ba42();
    void ba52();
    void setBlack();
    void setPencil();
    void setEracer();
    void setW1();
    void setW2();
    void setW3();
    void setW4();
    void setW5();
    void setW();
    void setO1();
    void setO2();
    void setO3();
    void setO4();
    void setO5();
    void setO();
    void zoom();
    void pan();

protected:
    void changeEvent(QEvent *event) override;
    // An image or OpenRaster file dropped on the window opens as File >
    // Open opens it, with the same questions.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createActions();
    void createViewActions();
    void createMenus();
    void showFile();
    void fillRecentMenu();
    void choosePanelTool(int tool);
    // A menu of the bar closed, by Escape too, leaves the keyboard with the
    // canvas, where Space pans.
    void leaveMenuBar();
    void showPanel(bool shown);
    void setFullScreen(bool fullScreen);

    // One tool-panel button: the member that keeps it, its caption, its size
    // and top-left corner in window coordinates, and the slot its click reaches.
    struct PanelButton
    {
        QPushButton **button;
        const char *caption;
        QSize size;
        QPoint position;
        void (MainWindow::*slot)();
    };
    static constexpr int PanelButtonCount = 27;
    std::array<PanelButton, PanelButtonCount> panelButtons();

    // Makes layer n current, counting from 1.
    void CreateCanvasesToIndex(int n);
    void toggleLayerVisibility(int index);
    void applyWidthPreset(int index);
    void applyOpacityPreset(int index);
    void askMapping(const QString &minimumTitle, const QString &minimumLabel, int &minimum,
                    int &divisor);

    PanelLayout *panelLayout = nullptr;
    PanelState *panelState = nullptr;
    QString libraryBrush; // the name of the library brush that is the tool
    bool maximizedBeforeFullScreen = true;
};

#endif // MAINWINDOW_H
