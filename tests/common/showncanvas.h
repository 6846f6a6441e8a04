#ifndef SHOWNCANVAS_H
#define SHOWNCANVAS_H

#include "canvas/tabletcanvas.h"

#include <QTest>

#include <memory>

// A canvas of the given size on screen, with its resize handled, so that no
// pending resize grows the layers later, and with the ring out of sight.
// Null if it could not be shown at that size.
inline std::unique_ptr<TabletCanvas> shownCanvas(const QSize &size)
{
    auto canvas = std::make_unique<TabletCanvas>();
    canvas->resize(size);
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas.get()) || canvas->size() != size)
        return nullptr;
    canvas->ringPos = QPoint(-100, -100);
    return canvas;
}

#endif // SHOWNCANVAS_H
