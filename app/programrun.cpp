#include "app/programrun.h"

#include "app/commandline.h"
#include "app/programsession.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"

int runProgram(TabletApplication &app, TabletCanvas *canvas, const CommandLine &commandLine)
{
    app.canvas = canvas;
    canvas->pressureCurve = PressureCurve::loadSaved();
    ProgramSession session(canvas, commandLine);
    const int code = app.exec();
    session.end();
    return code;
}
