#ifndef TRANSLATIONLOADER_H
#define TRANSLATIONLOADER_H

#include <QLocale>

class QCoreApplication;

// The translations for the user's language, installed on the application:
// Qt's own (its dialogs, the command line's help) from the system's Qt
// translations folder, and Nibora's, built into the program under :/i18n.
// English has a catalogue of its own, for its plural forms only ("1 layer",
// "2 layers"); it stands behind every other language.
class TranslationLoader
{
public:
    // The locale's uiLanguages() decide, so LANGUAGE=de picks German.
    static void install(QCoreApplication *application, const QLocale &locale = QLocale());
};

#endif // TRANSLATIONLOADER_H
