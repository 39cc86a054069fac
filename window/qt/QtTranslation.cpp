/*
 * Loads Qt's German qtbase translations from Qt's translations folder and installs them on the
 * application, which owns the translator as its parent.
 */
#include "window/qt/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kalmo {

bool InstallQtTranslation(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // On failure the translator is freed at once instead of staying under the application
        // until it ends.
        delete translator;
        return false;
    }
    return true;
}

} // namespace kalmo
