#ifndef TABLETAPPLICATION_H
#define TABLETAPPLICATION_H

#include <QApplication>

class QTabletEvent;
class TabletCanvas;

// The application object: the program's name, version, desktop entry and
// window icon; it tells the canvas which kind of tablet device came into or
// left proximity.
class TabletApplication : public QApplication
{
    Q_OBJECT

public:
    TabletApplication(int &argc, char **argv);

    // The device kind a tablet event reports, in the canvas's numbering.
    static int deviceKindOf(const QTabletEvent *event);

    TabletCanvas *canvas = nullptr; // not owned; set once before the main window is built

protected:
    bool event(QEvent *e) override;
};

#endif // TABLETAPPLICATION_H
