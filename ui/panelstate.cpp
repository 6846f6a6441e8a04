/*
 * Mirrors the canvas's and the document's settings on the main window's panel buttons. State flows
 * one way here: the constructor names and groups the buttons, then refresh() reads the settings
 * and checks, captions or colours the buttons to match, leaving each layer's visibility to
 * showVisibility(). Button ids carry the mapping, so the order in which buttons enter a group must
 * agree with the layer indices, the tool numbers in refresh() and the order of the preset tables.
 */
#include "ui/panelstate.h"

#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "ui/mainwindow.h"
#include "ui/penpresets.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

// The window becomes the parent, which is how RecoveryOffer::restoreInto() finds this object with
// findChild(). The window's buttons, canvas and document must exist by now, as all of them are
// used here.
PanelState::PanelState(MainWindow *window) : QObject(window), window(window)
{
    QList<QAbstractButton *> layers;
    QList<QAbstractButton *> widths;
    QList<QAbstractButton *> opacities;
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up below, when each button
    // is described.
    static const char *const widthNames[PenPresetCount]
            = {QT_TR_NOOP("Width preset 1: thinnest"), QT_TR_NOOP("Width preset 2: thin"),
               QT_TR_NOOP("Width preset 3: medium"), QT_TR_NOOP("Width preset 4: wide"),
               QT_TR_NOOP("Width preset 5: widest")};
    static const char *const opacityNames[PenPresetCount]
            = {QT_TR_NOOP("Opacity preset 1: opacity follows the pressure fully"),
               QT_TR_NOOP("Opacity preset 2: faint"), QT_TR_NOOP("Opacity preset 3: medium"),
               QT_TR_NOOP("Opacity preset 4: faint, barely following the pressure"),
               QT_TR_NOOP("Opacity preset 5: nearly opaque")};
    // The captions are a few letters ("V", "w1", "Set..."); a screen reader
    // reads each button's accessible name and description instead.
    for (int i = 0; i < TabletCanvas::LayerCount; ++i) {
        describe(window->layerButtons[i], tr("Layer %1").arg(i + 1),
                 tr("Draw on layer %1").arg(i + 1));
        // Must follow describe(), which has just set the longer description as the tooltip.
        window->layerButtons[i]->setToolTip(tr("Layer %1").arg(i + 1));
        // Of these texts the name and tooltip stay; refresh() at the end replaces the description
        // with the layer's state.
        describe(window->visibilityButtons[i], tr("Show or hide layer %1").arg(i + 1),
                 tr("Show or hide layer %1").arg(i + 1));
        layers << window->layerButtons[i];
    }
    for (int i = 0; i < PenPresetCount; ++i) {
        describe(window->widthPresetButtons[i], tr("Width preset %1").arg(i + 1), tr(widthNames[i]));
        describe(window->opacityPresetButtons[i], tr("Opacity preset %1").arg(i + 1),
                 tr(opacityNames[i]));
        // List position becomes the button's id, so preset i must be appended i-th to match what
        // presetIndex() returns.
        widths << window->widthPresetButtons[i];
        opacities << window->opacityPresetButtons[i];
    }
    describe(window->brushButton, tr("Brush"), tr("Brush: the stroke replaces what lies below"));
    describe(window->pencilButton, tr("Pencil"),
             tr("Pencil: the stroke blends over what lies below"));
    describe(window->eraserButton, tr("Eraser"), tr("Eraser: the stroke clears the current layer"));
    describe(window->widthSetButton, tr("Set width"),
             tr("Set the minimum width and the pressure divisor"));
    describe(window->opacitySetButton, tr("Set opacity"),
             tr("Set the minimum opacity and the pressure divisor"));
    describe(window->zoomButton, tr("Zoom"), tr("Zoom: 1, 2, 4 and 8 times (Ctrl + wheel too)"));
    describe(window->panButton, tr("Pan"), tr("Pan: dragging moves the picture (or hold Space)"));

    layerGroup = makeGroup(layers);
    // The ids 0, 1 and 2 follow this order, and the switch in refresh() counts on it.
    toolGroup = makeGroup({window->brushButton, window->pencilButton, window->eraserButton});
    widthGroup = makeGroup(widths);
    opacityGroup = makeGroup(opacities);
    // Zoom and Pan stay outside the groups, so either can be pressed along with a tool. Without
    // being checkable they would ignore setChecked() in refresh().
    window->zoomButton->setCheckable(true);
    window->panButton->setCheckable(true);

    TabletCanvas *canvas = window->canvas;
    // Only layer opacity and zoom are followed by signal here. After code changes the tool, a
    // preset, pan mode or the current layer, refresh() has to be called for the panel to show it.
    connect(window->document, &PictureDocument::layerOpacityChanged, this,
            &PanelState::showVisibility);
    connect(canvas, &TabletCanvas::zoomChanged, this, &PanelState::refresh);
    refresh();
}

// The tooltip shows the description to those who see the button (a layer's
// shows its name, which says it all there).
void PanelState::describe(QAbstractButton *button, const QString &name, const QString &description)
{
    button->setAccessibleName(name);
    button->setAccessibleDescription(description);
    button->setToolTip(description);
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
    // In an exclusive group, checking one button unchecks the one before it. setChecked() emits
    // toggled() but not clicked().
    if (QAbstractButton *button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while all are cleared, then put back.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// Both numbers must match, since presets share divisors: width divisor 50 with minimum 5 gives
// index 3, "w4", while 50 with minimum 2 gives -1, and check() then leaves no button pressed.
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
    check(layerGroup, canvas->document()->currentLayerIndex());
    // A library brush is none of the panel's tools.
    int tool = -1;
    // With a library brush the switch sees -1 and falls to the default, so tool stays -1 and all
    // three tool buttons come up.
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
    // Either value above 1 means the view is not at actual size. The caption looks at the
    // reduction first: a reduction of 2 reads 1/2, and with no reduction a zoom of 4 reads 4.
    const int zoom = canvas->zoomFactor;
    const int reduction = canvas->zoomReduction;
    window->zoomButton->setChecked(zoom != 1 || reduction != 1);
    // The caption says the factor while the view is magnified or reduced.
    window->zoomButton->setText(reduction > 1 ? QStringLiteral("Zoom\n1/%1\u00d7").arg(reduction)
                                        : zoom == 1 ? QStringLiteral("Zoom")
                                                    : QStringLiteral("Zoom\n%1\u00d7").arg(zoom));
}

void PanelState::showVisibility(int index)
{
    // Guards the button array below against an index that no layer has.
    if (index < 0 || index >= TabletCanvas::LayerCount)
        return;
    // A negative opacity marks a hidden layer. A layer absent from the list counts as shown,
    // because value() then yields 0.
    const bool hidden = window->document->layerOpacity().value(index) < 0;
    const QString sheet = hidden ? QStringLiteral("background-color: grey;")
                                 : QStringLiteral("background-color: white;");
    // Setting a style sheet polishes the button again, even the same one.
    QPushButton *button = window->visibilityButtons[index];
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
    // The faces are fixed, white or grey, whatever the palette; black text
    // reads on both, where a dark theme's light text would vanish on white.
    QPalette palette = button->palette();
    // Set only when it differs, so that repeated refreshes do not send the button needless palette
    // changes.
    if (palette.color(QPalette::ButtonText) != QColor(Qt::black)) {
        palette.setColor(QPalette::ButtonText, Qt::black);
        button->setPalette(palette);
    }
    // Tells a screen reader the state that is otherwise shown by colour alone.
    button->setAccessibleDescription(hidden ? tr("Layer %1 is hidden").arg(index + 1)
                                            : tr("Layer %1 is shown").arg(index + 1));
}
