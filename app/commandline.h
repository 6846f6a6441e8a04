#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QCoreApplication>
#include <QString>

class FileCommands;

// The program's own options, beside the toolkit's (-platform and the like,
// which the application object takes out first): a FILE to open at start,
// --export OUTPUT INPUT to convert a picture without a window, --help and
// --version. Given several files, it opens the first and says so.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // Whether the raw arguments ask for something that shows no window
    // (--export, --help, --version). Asked before the application object
    // exists, which then needs no display.
    static bool showsNoWindow(int argc, char **argv);

    // Reads the arguments the application object left (the program's name
    // first). --help and --version print and end the process; a wrong
    // command line prints why and returns false.
    bool parse(const QStringList &arguments);

    // What --version prints, as GNU programs do: the name and version, the
    // copyright and the licence.
    static QString versionText();

    // The file to open once the window is up; empty for none.
    QString startFile() const { return fileToOpen; }

    bool exporting() const { return !exportOutput.isNull(); }
    // Reads INPUT and writes OUTPUT; the exit code, 0 or 1. A failure prints
    // one line to standard error naming the file and the reason, and leaves
    // OUTPUT as it was.
    int runExport() const;

    // Opens FILE, if one was given, as File > Open would, once the event
    // loop runs.
    void openAtStart(FileCommands *commands) const;

private:
    QString exportOutput; // null unless exporting
    QString exportInput;
    QString fileToOpen;
};

#endif // COMMANDLINE_H
