#ifndef FUZZAPPLICATION_H
#define FUZZAPPLICATION_H

#include "silentmessages.h"

#include <QByteArray>

// Starts the application a fuzz target runs in, on the offscreen platform,
// with Qt's messages discarded (decoders complain of every broken file) and
// only the program's name as arguments: libFuzzer's own options are not Qt's.
// It lives as long as the process.
template<typename Application>
Application *startFuzzApplication(char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    discardAllMessages();
    static int qtArgc = 1;
    static char *qtArgv[] = {argv[0], nullptr};
    return new Application(qtArgc, qtArgv);
}

#endif // FUZZAPPLICATION_H
