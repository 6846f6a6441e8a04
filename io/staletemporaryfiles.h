#ifndef STALETEMPORARYFILES_H
#define STALETEMPORARYFILES_H

#include <QString>

// The staging files of saves that were killed before their end. A save
// writes a hidden file of a name only Nibora makes, ".nibora-save-" and 16 hex
// digits (QSaveFile may add its own ".XXXXXX" while committing), and renames
// it over the target once complete; such a file outlives its program only
// when the program dies before the rename. Files of any other name are never
// touched, however much they look like a temporary file.
class StaleTemporaryFiles
{
public:
    // The staging file's name for a target file name (no folder).
    static QString stagingName(const QString &targetName);
    // Removes from the folder each staging file that is a regular file of
    // this user's with one name and that no process has open.
    static void remove(const QString &folder);
};

#endif // STALETEMPORARYFILES_H
