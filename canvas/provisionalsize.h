#ifndef PROVISIONALSIZE_H
#define PROVISIONALSIZE_H

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

// Tells whether a widget's size is still provisional: its window is to be
// maximized or full screen but has not been on screen yet. Such a window is
// laid out at its normal size first and gets its final size from the
// platform (or the window manager) just before its first frame, so whatever
// follows the widget's size can wait for that frame instead of being made
// twice. When the window is first exposed, settled() runs, before the frame
// is painted. Once exposed, a size is never provisional again.
class ProvisionalSize : public QObject
{
    Q_OBJECT

public:
    ProvisionalSize(QWidget *widget, std::function<void()> settled);

    // True while the size is provisional; from then on the first exposure
    // of the widget's window calls settled().
    bool holds();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget;
    std::function<void()> settled;
    QPointer<QWindow> watched; // the window whose exposure is awaited
    bool exposedOnce = false;
};

#endif // PROVISIONALSIZE_H
