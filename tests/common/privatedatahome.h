#ifndef PRIVATEDATAHOME_H
#define PRIVATEDATAHOME_H

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A data location of the test's own, never the user's: a new folder made
// XDG_DATA_HOME, where the recovery folder and its journals then live. It
// goes with the returned folder; null where none can be made.
inline std::unique_ptr<QTemporaryDir> privateDataHome()
{
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return nullptr;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder->path()));
    return folder;
}

#endif // PRIVATEDATAHOME_H
