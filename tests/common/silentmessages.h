#ifndef SILENTMESSAGES_H
#define SILENTMESSAGES_H

#include <QtGlobal>

// Drops every message of the toolkit's: for the fuzz targets, where the
// decoders' complaints about broken input would bury the fuzzer's own output.
inline void discardAllMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

#endif // SILENTMESSAGES_H
