#ifndef PANELSTATE_H
#define PANELSTATE_H

#include <QObject>

class MainWindow;
class QAbstractButton;
class QButtonGroup;

// Shows the canvas's settings on the tool panel: the current layer, tool,
// width and opacity presets in exclusive groups of checkable buttons, Pan
// and Zoom (with its factor) pressed while on, and each layer's visibility
// on its "V" button, in black text on its white or grey face. Gives every
// button its tooltip and its accessible name and description.
class PanelState : public QObject
{
    Q_OBJECT

public:
    explicit PanelState(MainWindow *window);

public slots:
    // Reads every setting the panel shows from the canvas, each layer's
    // visibility included.
    void refresh();
    // The "V" button of a layer shows whether it is visible.
    void showVisibility(int index);

private:
    static void describe(QAbstractButton *button, const QString &name, const QString &description);
    QButtonGroup *makeGroup(const QList<QAbstractButton *> &buttons);
    static void check(QButtonGroup *group, int id);

    MainWindow *window;
    QButtonGroup *layerGroup;
    QButtonGroup *toolGroup;
    QButtonGroup *widthGroup;
    QButtonGroup *opacityGroup;
};

#endif // PANELSTATE_H
