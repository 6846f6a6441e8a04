#ifndef BACKGROUNDSAVE_H
#define BACKGROUNDSAVE_H

#include <functional>

// Runs a save on a worker thread while the GUI thread goes on handling
// everything but user input (repaints, timers), so that the window does not
// freeze while the picture is encoded and written; input waits until the
// save has ended. The work must not touch widgets.
class BackgroundSave
{
public:
    // Returns what work returned, once it has.
    static bool run(const std::function<bool()> &work);
};

#endif // BACKGROUNDSAVE_H
