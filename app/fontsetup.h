#ifndef FONTSETUP_H
#define FONTSETUP_H

// fontconfig's set-up (its configuration files and the list of the system's
// fonts, about 5 ms), which the window's first text needs, done on a thread
// of its own while the window is built.
class FontSetUp
{
public:
    // Starts it. Not before the application object: fontconfig reads the
    // environment, which the platform plugin changes as it connects, and
    // the C library's environment is not safe to read while it changes.
    static void begin();
    // Returns once it is done (at once where it never began). Called before
    // the first text is laid out: the toolkit would otherwise do the same
    // work again beside the thread.
    static void wait();
};

#endif // FONTSETUP_H
