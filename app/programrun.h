#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

class CommandLine;
class TabletApplication;
class TabletCanvas;

// Runs the program's window around canvas until the program ends: the saved
// pressure curve, then the session (ProgramSession): the main window (which
// owns canvas from here on and shows itself maximized), the recovery journal
// fed by every finished step, and after the first frame the offer of what
// programs that died left there, the journal's start and the file the
// command line names. Returns the exit code; a clean exit removes the journal.
int runProgram(TabletApplication &app, TabletCanvas *canvas, const CommandLine &commandLine);

#endif // PROGRAMRUN_H
