// The worst pen move of a stroke while the recovery journal writes the steps
// before it, against the same strokes with no journal. Each iteration is one
// stroke (press, 200 moves, release); its time is its slowest move. At the
// release the canvas's history records the step and, with the journal, the
// feed hands its tiles to the journal, whose thread then compresses, appends
// and syncs them (and now and then folds the journal into a snapshot) while
// the next strokes are drawn. Each stroke goes to the next layer.

#include "benchmain.h"
#include "canvas/tabletcanvas.h"
#include "document/picturedocument.h"
#include "journal/journalfeed.h"
#include "journal/recoveryjournal.h"
#include "pointerinput.h"
#include "widepen.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int MovesPerStroke = 200;

// A zig-zag that walks across the view, stroke after stroke, so each
// stroke reaches tiles of its own.
QPoint strokePoint(int stroke, int move, const QSize &size)
{
    const int x = (stroke * 37 + move * 3) % (size.width() - 40) + 20;
    const int y = (stroke * 53 + (move % 40 < 20 ? move % 20 : 20 - move % 20) * 12)
                    % (size.height() - 40)
            + 20;
    return QPoint(x, y);
}

void BM_WorstMove(benchmark::State &state)
{
    const bool journalling = state.range(0) != 0;
    const QSize size(int(state.range(1)) * 16 / 9, int(state.range(1)));
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));

    TabletCanvas canvas;
    canvas.resize(size);
    canvas.show();
    QCoreApplication::processEvents();
    useWidePen(canvas);
    canvas.minOpacity = 0;
    canvas.saturationSource = 3;

    std::unique_ptr<RecoveryJournal> journal;
    std::unique_ptr<JournalFeed> feed;
    if (journalling) {
        journal = std::make_unique<RecoveryJournal>(canvas.document());
        feed = std::make_unique<JournalFeed>(canvas.undoStack(), journal.get(),
                                             JournalFeed::changeOfHistoryStep);
        journal->start();
        if (!journal->isWriting()) {
            state.SkipWithError("the journal could not start");
            return;
        }
    }

    int stroke = 0;
    double worst = 0;
    std::vector<double> moves;
    for (auto _ : state) {
        double slowest = 0;
        sendMouse(&canvas, QEvent::MouseButtonPress, strokePoint(stroke, 0, size));
        for (int move = 1; move <= MovesPerStroke; ++move) {
            const QPoint point = strokePoint(stroke, move, size);
            const Clock::time_point start = Clock::now();
            sendMouse(&canvas, QEvent::MouseMove, point);
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            slowest = std::max(slowest, took);
            moves.push_back(took);
            if (move % 4 == 0)
                QCoreApplication::processEvents(); // the repaint, between frames
        }
        sendMouse(&canvas, QEvent::MouseButtonRelease, strokePoint(stroke, MovesPerStroke, size));
        QCoreApplication::processEvents();
        state.SetIterationTime(slowest);
        worst = std::max(worst, slowest);
        canvas.document()->setCurrentLayer(++stroke % TabletCanvas::LayerCount);
    }
    state.counters["worst_us"] = worst * 1e6;
    std::sort(moves.begin(), moves.end());
    if (!moves.empty()) {
        state.counters["p50_us"] = moves[moves.size() / 2] * 1e6;
        state.counters["p99_us"] = moves[moves.size() * 99 / 100] * 1e6;
        state.counters["p999_us"] = moves[moves.size() * 999 / 1000] * 1e6;
    }
    state.SetLabel(QStringLiteral("%1x%2 %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(journalling ? QStringLiteral("journal") : QStringLiteral("none"))
                           .toStdString());
    if (journal)
        journal->discard();
}

} // namespace

BENCHMARK(BM_WorstMove)
        ->ArgsProduct({{0, 1}, {1080, 2160}})
        // A fixed number of strokes: the manual time (the slowest moves) is a
        // small part of the time a stroke takes.
        ->Iterations(400)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

NIBORA_BENCHMARK_MAIN()
