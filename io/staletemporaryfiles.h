#ifndef STALETEMPORARYFILES_H
#define STALETEMPORARYFILES_H

#include <QString>

// The temporary files a save killed at its very end leaves in a folder:
// QSaveFile writes "name.png.XXXXXX" (six letters or digits) and renames it
// to "name.png" once complete. Such a file outlives its program only when the
// program dies between the two steps.
class StaleTemporaryFiles
{
public:
    // Removes from the folder each file of that pattern, for a suffix Nibora
    // writes, that is a regular file of this user's with one name, that is
    // empty or holds a picture of its suffix's format, and that no process
    // has open. Anything else is left alone.
    static void remove(const QString &folder);
};

#endif // STALETEMPORARYFILES_H
