// Linked into every executable of the sanitizer build only.
//
// LeakSanitizer checks for leaks at exit by stopping every thread of the
// process and reading their stacks. Qt's threads are detached: QThread::wait()
// returns once a thread's work is done, while the system thread is still
// winding down. Stopping the world just then crashes LeakSanitizer's tracer
// ("Tracer caught signal 11"), and the test fails though nothing leaked. So at
// exit, before the leak check (registered earlier, so run later), this waits
// for the process's other threads to be gone.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <dirent.h>

namespace {

int threadCount()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

// Until only this thread is left, or the count has not changed for a while
// (a thread that never ends does not end at exit either); a loaded machine
// may take long to run the last steps of an ending thread.
void waitForThreadsToSettle()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(3);
    int count = threadCount();
    auto changed = steady_clock::now();
    while (count > 1 && steady_clock::now() < deadline
           && steady_clock::now() - changed < milliseconds(300)) {
        std::this_thread::sleep_for(milliseconds(2));
        const int now = threadCount();
        if (now != count) {
            count = now;
            changed = steady_clock::now();
        }
    }
}

[[maybe_unused]] const int registered = std::atexit(waitForThreadsToSettle);

} // namespace
