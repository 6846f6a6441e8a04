#ifndef PATHSMOOTHER_H
#define PATHSMOOTHER_H

#include <QList>
#include <QPointF>

// Smooths a pen's path: each point given comes back as the weighted average
// of the pen's recent positions, the newest weighing most (linear weights
// over a window that grows with the strength). At the release the rest of
// the path catches up with the pen's last position. Strength 0 is off:
// every point comes back as it was.
class PathSmoother
{
public:
    static constexpr int MaxStrength = 100;
    // The window at full strength, in positions.
    static constexpr int MaxWindow = 32;

    // 0 (off) to MaxStrength; held to that range.
    void setStrength(int strength);
    int strength() const { return level; }

    // A new path starts at point.
    void start(const QPointF &point);
    // The smoothed position after the pen moved to point.
    QPointF add(const QPointF &point);
    // The positions from the last smoothed one to the pen's last position,
    // that one last; none where the path is there already or off.
    QList<QPointF> catchUp();

private:
    int windowSize() const;
    QPointF average() const;

    int level = 0;
    QList<QPointF> recent; // oldest first, at most windowSize()
    QPointF smoothed;      // the last position given out
};

#endif // PATHSMOOTHER_H
