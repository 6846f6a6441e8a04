#include "ui/panelstate.h"

#include "canvas/tabletcanvas.h"
#include "ui/mainwindow.h"
#include "ui/penpresets.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPushButton>

PanelState::PanelState(MainWindow *window) : QObject(window), window(window)
{
    QList<QAbstractButton *> layers;
    QList<QAbstractButton *> widths;
    QList<QAbstractButton *> opacities;
    static const char *const widthNames[PenPresetCount]
            = {QT_TR_NOOP("Width preset 1: thinnest"), QT_TR_NOOP("Width preset 2: thin"),
               QT_TR_NOOP("Width preset 3: medium"), QT_TR_NOOP("Width preset 4: wide"),
               QT_TR_NOOP("Width preset 5: widest")};
    static const char *const opacityNames[PenPresetCount]
            = {QT_TR_NOOP("Opacity preset 1: opacity follows the pressure fully"),
               QT_TR_NOOP("Opacity preset 2: faint"), QT_TR_NOOP("Opacity preset 3: medium"),
               QT_TR_NOOP("Opacity preset 4: faint, barely following the pressure"),
               QT_TR_NOOP("Opacity preset 5: nearly opaque")};
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        window->layerButtons[i]->setToolTip(tr("Layer %1").arg(i + 1));
        window->visibilityButtons[i]->setToolTip(tr("Show or hide layer %1").arg(i + 1));
        layers << window->layerButtons[i];
    }
    for (int i = 0; i < PenPresetCount; ++i) {
        window->widthPresetButtons[i]->setToolTip(tr(widthNames[i]));
        window->opacityPresetButtons[i]->setToolTip(tr(opacityNames[i]));
        widths << window->widthPresetButtons[i];
        opacities << window->opacityPresetButtons[i];
    }
    window->brushButton->setToolTip(tr("Brush: the stroke replaces what lies below"));
    window->pencilButton->setToolTip(tr("Pencil: the stroke blends over what lies below"));
    window->eraserButton->setToolTip(tr("Eraser: the stroke clears the current layer"));
    window->widthSetButton->setToolTip(tr("Set the minimum width and the pressure divisor"));
    window->opacitySetButton->setToolTip(tr("Set the minimum opacity and the pressure divisor"));
    window->zoomButton->setToolTip(tr("Zoom: 1, 2, 4 and 8 times (Ctrl + wheel too)"));
    window->panButton->setToolTip(tr("Pan: dragging moves the picture (or hold Space)"));

    layerGroup = makeGroup(layers);
    toolGroup = makeGroup({window->brushButton, window->pencilButton, window->eraserButton});
    widthGroup = makeGroup(widths);
    opacityGroup = makeGroup(opacities);
    window->zoomButton->setCheckable(true);
    window->panButton->setCheckable(true);

    TabletCanvas *canvas = window->canvas;
    connect(canvas, &TabletCanvas::layerOpacityChanged, this, &PanelState::showVisibility);
    connect(canvas, &TabletCanvas::zoomChanged, this, &PanelState::refresh);
    refresh();
}

// Ids are the buttons' order in the list.
QButtonGroup *PanelState::makeGroup(const QList<QAbstractButton *> &buttons)
{
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setCheckable(true);
        group->addButton(buttons[i], i);
    }
    return group;
}

// Checks the button of that id, or none for an id that no button has.
void PanelState::check(QButtonGroup *group, int id)
{
    if (QAbstractButton *button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

static int presetIndex(const PenPreset (&presets)[PenPresetCount], int divisor, int minimum)
{
    for (int i = 0; i < PenPresetCount; ++i) {
        if (presets[i].divisor == divisor && presets[i].minimum == minimum)
            return i;
    }
    return -1;
}

void PanelState::refresh()
{
    const TabletCanvas *canvas = window->canvas;
    for (int i = 0; i < TabletCanvas::LayerCount; ++i)
        showVisibility(i);
    check(layerGroup, canvas->currentLayerIndex);
    // A library brush is none of the panel's tools.
    int tool = -1;
    switch (canvas->libraryBrush ? -1 : canvas->compositionMode) {
    case TabletCanvas::BrushTool:
        tool = 0;
        break;
    case TabletCanvas::PencilTool:
        tool = 1;
        break;
    case TabletCanvas::EraserTool:
        tool = 2;
        break;
    default:
        break;
    }
    check(toolGroup, tool);
    check(widthGroup, presetIndex(WidthPresets, canvas->widthDivisor, canvas->minWidth));
    check(opacityGroup, presetIndex(OpacityPresets, canvas->opacityDivisor, canvas->minOpacity));

    window->panButton->setChecked(canvas->panMode);
    const int zoom = canvas->zoomFactor;
    window->zoomButton->setChecked(zoom != 1);
    // The caption says the factor while the view is magnified.
    window->zoomButton->setText(zoom == 1 ? QStringLiteral("Zoom")
                                          : QStringLiteral("Zoom\n%1\u00d7").arg(zoom));
}

void PanelState::showVisibility(int index)
{
    if (index < 0 || index >= TabletCanvas::LayerCount)
        return;
    const bool hidden = window->canvas->layerOpacity.value(index) < 0;
    const QString sheet = hidden ? QStringLiteral("background-color: grey;")
                                 : QStringLiteral("background-color: white;");
    // Setting a style sheet polishes the button again, even the same one.
    QPushButton *button = window->visibilityButtons[index];
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}
