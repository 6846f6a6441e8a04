#ifndef CANVASSPY_H
#define CANVASSPY_H

#include <QEvent>
#include <QList>
#include <QPaintEvent>
#include <QRegion>
#include <QStatusTipEvent>
#include <QStringList>
#include <QWidget>

// Records the status tips, the repaint regions and the pointer input (mouse
// and tablet presses, moves and releases) a widget receives, passing every
// event on.
class CanvasSpy : public QObject
{
public:
    explicit CanvasSpy(QWidget *canvas) { canvas->installEventFilter(this); }

    QStringList tips;
    QList<QRegion> paints;
    QList<QEvent::Type> input;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::StatusTip:
            tips.append(static_cast<QStatusTipEvent *>(event)->tip());
            break;
        case QEvent::Paint:
            paints.append(static_cast<QPaintEvent *>(event)->region());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            input.append(event->type());
            break;
        default:
            break;
        }
        return false;
    }
};

#endif // CANVASSPY_H
