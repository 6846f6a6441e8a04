/*
 * Keeps a sliding window of pen positions: start resets it, add pushes a position and averages,
 * and catchUp feeds the last position in until it fills the window.
 */
#include "pen/pathsmoother.h"

#include <QtGlobal>

void PathSmoother::setStrength(int strength)
{
    level = qBound(0, strength, MaxStrength);
}

int PathSmoother::windowSize() const
{
    // Integer division rounds down: strength 50 gives 1 + 1550 / 100 = 16 positions, while 1 to 3
    // still give 1, which smooths nothing.
    return 1 + (MaxWindow - 1) * level / MaxStrength;
}

void PathSmoother::start(const QPointF &point)
{
    recent = {point};
    smoothed = point;
}

QPointF PathSmoother::average() const
{
    QPointF sum;
    qreal weights = 0;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const qreal weight = qreal(i + 1);
        sum += recent.at(i) * weight;
        weights += weight;
    }
    return weights > 0 ? sum / weights : QPointF();
}

QPointF PathSmoother::add(const QPointF &point)
{
    recent.append(point);
    // A loop, since lowering the strength during a path can leave several positions too many.
    while (recent.size() > windowSize())
        recent.removeFirst();
    smoothed = average();
    return smoothed;
}

// The window fills with the last position, one at a time, so the path
// arrives there along the way the average takes.
QList<QPointF> PathSmoother::catchUp()
{
    QList<QPointF> points;
    if (recent.isEmpty() || smoothed == recent.last())
        return points;
    const QPointF last = recent.last();
    const int size = windowSize();
    for (int i = 1; i < size; ++i) {
        const QPointF next = add(last);
        if (points.isEmpty() || points.last() != next)
            points.append(next);
    }
    if (points.isEmpty() || points.last() != last)
        points.append(last);
    // Resetting the window makes a second catchUp return nothing.
    start(last);
    return points;
}
