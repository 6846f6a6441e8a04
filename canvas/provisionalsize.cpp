/*
 * Holds back work that depends on a widget's size until its maximized or full-screen window is
 * first exposed. holds() answers and, while the answer is yes, keeps an event filter on that
 * window; the filter calls settled() once.
 */
#include "canvas/provisionalsize.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

ProvisionalSize::ProvisionalSize(QWidget *widget, std::function<void()> settled)
    : QObject(widget), widget(widget), settled(std::move(settled))
{ }

bool ProvisionalSize::holds()
{
    if (exposedOnce)
        return false;
    const QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window || window->isExposed()
        || !(top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        exposedOnce = window && window->isExposed();
        return false;
    }
    if (watched != window) {
        if (watched)
            watched->removeEventFilter(this);
        watched = window;
        window->installEventFilter(this);
    }
    return true;
}

// The expose event reaches the window's filters before the widgets paint.
bool ProvisionalSize::eventFilter(QObject *object, QEvent *event)
{
    if (object == watched && event->type() == QEvent::Expose && watched->isExposed()) {
        // The state is finished before the callback, so a call to holds() from within settled()
        // already returns false.
        watched->removeEventFilter(this);
        watched = nullptr;
        exposedOnce = true;
        settled();
    }
    return false;
}
