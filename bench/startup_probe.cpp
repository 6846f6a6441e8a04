// Bench-only launcher: starts the program as app/main.cpp does (the same
// runProgram, recovery journal and offer included) and,
// once the canvas's first frame is painted and flushed, writes one line to
// standard output: the canvas size, the peak resident memory in KiB, and the
// nanoseconds of CLOCK_MONOTONIC from NIBORA_START_NS (set by the caller just
// before exec) to that moment. Then it quits. With --floor it starts a bare
// main window with an empty central widget instead, the toolkit's own floor.

#include "app/commandline.h"
#include "app/fontsetup.h"
#include "app/messagefilter.h"
#include "app/programrun.h"
#include "app/tabletapplication.h"
#include "app/translationloader.h"
#include "canvas/tabletcanvas.h"

#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Reports once, from the event loop after the first paint, so the report
// comes after the frame has been flushed.
template<typename Widget>
class FirstFrame : public Widget
{
public:
    using Widget::Widget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Widget::paintEvent(event);
        if (reported)
            return;
        reported = true;
        QTimer::singleShot(0, this, [this] { report(); });
    }

private:
    void report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const qint64 start = qgetenv("NIBORA_START_NS").toLongLong();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%d %d %ld %lld\n", this->width(), this->height(), usage.ru_maxrss,
                    qint64(now.tv_sec) * 1000000000 + now.tv_nsec - start);
        std::fflush(stdout);
        QCoreApplication::quit();
    }
    bool reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    const bool floor = argc > 1 && std::strcmp(argv[argc - 1], "--floor") == 0;
    if (floor)
        --argc;
    MessageFilter::install();
    TabletApplication app(argc, argv);
    if (!floor)
        FontSetUp::begin();
    if (floor) {
        QMainWindow window;
        window.setCentralWidget(new FirstFrame<QWidget>); // owned by the window
        window.showMaximized();
        return app.exec();
    }
    TranslationLoader::install(&app);
    CommandLine commandLine;
    if (!commandLine.parse(QCoreApplication::arguments()))
        return 1;
    // Owned by the main window from its construction on.
    return runProgram(app, new FirstFrame<TabletCanvas>, commandLine);
}
