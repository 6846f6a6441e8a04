#ifndef PROCESSTHREADS_H
#define PROCESSTHREADS_H

#include <QElapsedTimer>

#include <dirent.h>
#include <sched.h>

// The threads of this process as the kernel lists them (/proc/self/task),
// -1 where that cannot be read. A joined thread can still be listed for a
// moment while it leaves the kernel.
inline int processThreadCount()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks))
        count += entry->d_name[0] != '.';
    ::closedir(tasks);
    return count;
}

// Waits until no more than count threads are listed, for at most timeoutMs;
// false if more are still there then. LeakSanitizer stops every listed thread
// to look for leaks, and one that exits meanwhile can crash it: a fuzz target
// whose code under test starts and joins threads returns only once they are
// gone.
inline bool waitForThreadCount(int count, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (processThreadCount() > count) {
        if (timer.hasExpired(timeoutMs))
            return false;
        ::sched_yield();
    }
    return true;
}

#endif // PROCESSTHREADS_H
