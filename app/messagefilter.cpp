#include "app/messagefilter.h"

#include <QLoggingCategory>

QString MessageFilter::rules()
{
    // Qt's image decoders (qt.gui.imageio and its per-format categories such
    // as qt.gui.imageio.jpeg) warn about every damaged, truncated or oversized
    // file they are given: libpng's and libjpeg's complaints, XPM syntax, the
    // allocation limit. Opening such a file is ordinary work, and the program
    // reports the failure itself in a message box.
    return QStringLiteral("qt.gui.imageio*.warning=false\n"
                          "qt.gui.imageio*.info=false\n");
}

void MessageFilter::install()
{
    QLoggingCategory::setFilterRules(rules());
}
