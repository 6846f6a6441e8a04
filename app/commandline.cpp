/*
 * Turns the program's arguments into one of three outcomes: text printed and the process ended, a
 * conversion without a window, or a file to open at start. A static scan of the raw arguments
 * comes first and stores nothing. The full parse then fills the members that the export and the
 * opening at start read, so it has to run before either of them. Failures become single lines on
 * standard error and a false or nonzero result.
 */
#include "app/commandline.h"

#include "io/layeredpicture.h"
#include "io/picturefile.h"
#include "raster/memorybudget.h"
#include "ui/filecommands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const ExportOption = "export";

// One line on standard error: the program, the file, the reason.
void complain(const QString &fileName, const QString &reason)
{
    // Both arguments go in with one arg() call, so a file named "50%2.png" keeps its "%2" instead
    // of having the reason put there.
    QString line = QStringLiteral("nibora: %1: %2").arg(QDir::toNativeSeparators(fileName), reason);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

bool CommandLine::showsNoWindow(int argc, char **argv)
{
    static const QByteArrayList windowless{"--help", "-h", "-?", "--help-all", "--version", "-v"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // What follows "--" is a file name, whatever it looks like: "nibora -- --help" opens a
        // file and needs its window.
        if (argument == "--")
            break;
        // The output may be an argument of its own ("--export out.png") or joined on
        // ("--export=out.png").
        if (argument == "--export" || argument.startsWith("--export=")
            || windowless.contains(argument))
            return true;
    }
    return false;
}

bool CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(tr("A small pen-tablet painting program."));
    parser.addHelpOption();
    // Declared by hand, since the parser's built-in version option would print its own text and
    // exit within process(), before versionText() could be used.
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           tr("Displays version information."));
    parser.addOption(versionOption);
    parser.addOption(QCommandLineOption(
            QString::fromLatin1(ExportOption),
            tr("Read INPUT (an OpenRaster file or an image) and write it to <OUTPUT> without "
               "showing a window: an .ora file holds the whole picture, any other suffix the "
               "visible layers flattened."),
            tr("OUTPUT")));
    parser.addPositionalArgument(tr("FILE"),
                                 tr("A picture to open at start, or with --export the INPUT."),
                                 tr("[FILE]"));
    parser.process(arguments); // --help and unknown options end here
    if (parser.isSet(versionOption)) {
        std::fputs(qPrintable(versionText()), stdout);
        std::exit(EXIT_SUCCESS);
    }

    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(QString::fromLatin1(ExportOption))) {
        // "--export out.ora a.png b.png" leaves two positional arguments and is refused, as is an
        // export with none.
        if (positional.size() != 1) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(tr("nibora: --export OUTPUT needs exactly one INPUT file")));
            return false;
        }
        exportOutput = parser.value(QString::fromLatin1(ExportOption));
        exportInput = positional.first();
        if (exportOutput.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(tr("nibora: --export needs an OUTPUT file")));
            return false;
        }
        return true;
    }
    // value(0) gives an empty string when no file was named, which openAtStart() takes as nothing
    // to do.
    fileToOpen = positional.value(0);
    // A file manager may hand over several files; one picture is open at a
    // time, so the first is opened and the rest named as left alone.
    if (positional.size() > 1) {
        // The count given to tr() fills %n and picks the plural form: with three files, %1 is the
        // first and %n is 2.
        std::fprintf(stderr, "%s\n",
                     qPrintable(tr("nibora: opening only the first file, %1; %n other file(s) "
                                   "not opened",
                                   nullptr, int(positional.size() - 1))
                                        .arg(QDir::toNativeSeparators(fileToOpen))));
    }
    return true;
}

QString CommandLine::versionText()
{
    return QStringLiteral("nibora " NIBORA_VERSION "\n")
            + tr("Copyright (C) %1 The Nibora developers").arg(QStringLiteral(NIBORA_COPYRIGHT_YEAR))
            + QLatin1Char('\n')
            + tr("License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                 "This is free software: you are free to change and redistribute it.\n"
                 "There is NO WARRANTY, to the extent permitted by law.\n");
}

int CommandLine::runExport() const
{
    // Written as Export Picture writes it, ".png" added to a name without
    // suffix. Without a canvas, the budget is the default one with nothing
    // else in use.
    const QString output = PictureFile::withImageSuffix(exportOutput);
    QString error, failed;
    if (!PictureFile::convert(exportInput, output, MemoryBudget::defaultLimit(), &error, &failed)) {
        complain(failed, error);
        return 1;
    }
    return 0;
}

void CommandLine::openAtStart(FileCommands *commands) const
{
    if (fileToOpen.isEmpty())
        return;
    // The lambda takes a copy of the name, not this object, as it runs after this method has
    // returned.
    const QString fileName = fileToOpen;
    // With commands as the context object, the queued call is dropped if commands is destroyed
    // before the event loop gets to it.
    QMetaObject::invokeMethod(
            commands, [commands, fileName] { commands->openFile(fileName); }, Qt::QueuedConnection);
}
