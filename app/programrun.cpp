#include "app/programrun.h"

#include "app/commandline.h"
#include "app/fontsetup.h"
#include "app/programsession.h"
#include "app/tabletapplication.h"
#include "canvas/tabletcanvas.h"
#include "ui/tabletdialogs.h"

int runProgram(TabletApplication &app, TabletCanvas *canvas, const CommandLine &commandLine)
{
    app.canvas = canvas;
    canvas->pressureCurve = PressureCurve::loadSaved();
    canvas->smoother.setStrength(TabletDialogs::savedSmoothing());
    ProgramSession session(canvas, commandLine);
    // The window lays its menus and buttons out once the event loop runs.
    FontSetUp::wait();
    const int code = app.exec();
    session.end();
    return code;
}
