#include "app/translationloader.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Installs the catalogue name_<language> from folder when there is one.
void installCatalogue(QCoreApplication *application, const QLocale &locale, const QString &name,
                      const QString &folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return;
    if (QCoreApplication::installTranslator(translator.get()))
        translator.release()->setParent(application);
}

} // namespace

void TranslationLoader::install(QCoreApplication *application, const QLocale &locale)
{
    const QString builtIn = QStringLiteral(":/i18n");
    // The last installed is asked first: the user's language, then English's
    // plural forms for what it lacks.
    installCatalogue(application, QLocale(QLocale::English), QStringLiteral("nibora"), builtIn);
    installCatalogue(application, locale, QStringLiteral("qt"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installCatalogue(application, locale, QStringLiteral("nibora"), builtIn);
}
