// A million stylus moves across every tool, zoom level and layer, shown as
// they would be: resident memory afterwards must be within a few MiB of
// before, so that nothing grows with each stroke but the undo history, which
// stays within its memory cap.

#include "canvas/tabletcanvas.h"
#include "canvasinvariants.h"
#include "document/picturedocument.h"
#include "history/canvashistory.h"
#include "pointerinput.h"

#include <QFile>
#include <QPointingDevice>
#include <QUndoStack>
#include <QtTest>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define NIBORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIBORA_UNDER_ASAN 1
#endif
#endif

namespace {

// Resident memory of this process, from /proc/self/statm, in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Memory freed but kept by the allocator is handed back first, so that only
// memory still in use counts.
double settledResidentMiB()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    return residentMiB();
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void millionMovesKeepMemoryFlat();

private:
    void stroke(int index, int moves);

    std::unique_ptr<TabletCanvas> canvas;
    std::unique_ptr<QPointingDevice> stylus;
    int movesDone = 0;
};

// One stroke: a press, moves along a zigzag with the pressure rising and
// falling, a release. The stroke's index chooses tool, zoom, layer and
// device, so that consecutive strokes go through every combination.
void TestSoak::stroke(int index, int moves)
{
    static const int tools[] = {0, 2, 3}; // pencil, eraser, brush
    static const int zooms[] = {1, 2, 4, 8};
    canvas->compositionMode = tools[index % 3];
    canvas->zoomFactor = zooms[index / 3 % 4];
    canvas->document()->setCurrentLayer(index / 12 % TabletCanvas::LayerCount);
    canvas->deviceKind = index % 7 == 6 ? 3 : 2; // now and then the airbrush
    canvas->panOffset = QPoint(index % 5 * 7, index % 3 * 11);

    const QSize size = canvas->size();
    const auto send = [this](QEvent::Type type, const QPointF &at, qreal pressure) {
        sendTablet(canvas.get(), stylus.get(), type, at, pressure);
    };
    const QPointF start((index * 37) % size.width(), (index * 53) % size.height());
    send(QEvent::TabletPress, start, 0.5);
    for (int i = 1; i <= moves; ++i) {
        const QPointF at((int(start.x()) + i * 3) % size.width(),
                         (int(start.y()) + (i % 40 < 20 ? i % 20 : 20 - i % 20) * 4)
                                 % size.height());
        send(QEvent::TabletMove, at, (i % 100) / 99.0);
        if (++movesDone % 2000 == 0)
            QCoreApplication::processEvents(); // the repaints they asked for
    }
    send(QEvent::TabletRelease, start, 0);
}

void TestSoak::millionMovesKeepMemoryFlat()
{
#ifdef NIBORA_UNDER_ASAN
    // Under AddressSanitizer resident memory says nothing (freed memory waits
    // in quarantine): fewer moves, for the sanitizers' sake only.
    const int totalMoves = 100000;
#else
    const int totalMoves = 1000000;
#endif
    const int movesPerStroke = 200;

    stylus = std::make_unique<QPointingDevice>(
            QStringLiteral("soak stylus"), 4711, QInputDevice::DeviceType::Stylus,
            QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    canvas = std::make_unique<TabletCanvas>();
    // Small, so that the warm-up below fills the history to its cap.
    const qint64 historyCap = 1 << 20;
    canvas->history()->setMemoryCap(historyCap);
    canvas->resize(480, 360);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));

    // Every combination once, so that whatever is built on first use exists.
    for (int i = 0; i < 60; ++i)
        stroke(i, movesPerStroke);
    movesDone = 0;
    const double before = settledResidentMiB();
    QVERIFY(before > 0);

    for (int i = 0; movesDone < totalMoves; ++i)
        stroke(i, movesPerStroke);

    const double after = settledResidentMiB();
    qInfo("%d moves: resident %.1f MiB before, %.1f MiB after", movesDone, before, after);
    QVERIFY(canvas->undoStack()->count() > 1);
    QVERIFY(canvas->history()->byteCount() <= historyCap);
    const QString broken = brokenCanvasInvariant(*canvas);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
#ifdef NIBORA_UNDER_ASAN
    QSKIP("resident memory is not measured under AddressSanitizer");
#else
    QVERIFY2(after - before < 4.0,
             qPrintable(QStringLiteral("grew by %1 MiB").arg(after - before, 0, 'f', 1)));
#endif
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
