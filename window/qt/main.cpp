// Kalmo: carries the route lists of a route planner to the navigator on an attached handheld.

#include "platform/ConsoleText.h"
#include "platform/FileSystem.h"
#include "settings/IniFileStorage.h"
#include "settings/SettingsLocation.h"
#include "window/qt/QtTranslation.h"
#include "window/qt/SignalCloser.h"
#include "window/qt/SingleInstance.h"
#include "window/qt/UDaveruroro.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <clocale>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    // File names are compared without regard to letter case under the user's locale.
    std::setlocale(LC_ALL, "");
    // The program reads no command line: Qt is given the program's name alone, so that none of its own
    // options (-platform, -stylesheet, ...) can be slipped in through the user's arguments.
    static char name[] = "Kalmo";
    char* qtArguments[] = {argc > 0 ? argv[0] : name, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    kalmo::InstallQtTranslation(application);

    // Installed into the system, the program keeps its settings in the user's home (and its desktop entry
    // names the window for the task bar); run from a folder of its own, beside itself.
    const kalmo::SettingsLocation location = KALMO_SETTINGS_IN_HOME
                                                 ? kalmo::SettingsLocation::InUserConfig()
                                                 : kalmo::SettingsLocation::BesideProgram();

    // Before anything is read or started: a second Kalmo with this settings file brings the first one's
    // window to the front and ends, having written nothing.
    const std::string settingsFile = location.error.empty()
                                         ? kalmo::JoinPath(location.folder, kalmo::IniFileStorage::FileName)
                                         : std::string();
    kalmo::SingleInstance instance(settingsFile);
    switch (instance.Claim()) {
    case kalmo::SingleInstance::Start::First:
        break;
    case kalmo::SingleInstance::Start::Activated:
        return 0;
    case kalmo::SingleInstance::Start::NoAnswer: {
        // Started from the menu there is no terminal to read it in: the message is shown as well.
        const std::string message = "Ein anderes Kalmo arbeitet schon mit der Einstellungsdatei " +
                                    settingsFile + " und antwortet nicht; dieser Start endet.";
        kalmo::WriteText(STDERR_FILENO, "Kalmo: " + message + "\n");
        QMessageBox::warning(nullptr, "Kalmo", QString::fromLocal8Bit(message.c_str()));
        return 1;
    }
    }

    kalmo::IniFileStorage settings(location);
    if (KALMO_SETTINGS_IN_HOME) {
        QGuiApplication::setDesktopFileName("org.example.kalmo");
        QApplication::setWindowIcon(QIcon::fromTheme("org.example.kalmo"));
    }
    auto form = std::make_unique<kalmo::TForm1>(settings);
    kalmo::SignalCloser closer(form.get());
    QObject::connect(&instance, &kalmo::SingleInstance::ActivationRequested, form.get(),
                     &kalmo::TForm1::BringToFront);
    // A window brought back after its close would keep the program from ending.
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &instance,
                     &kalmo::SingleInstance::StopAnswering);
    form->show();
    const int result = QApplication::exec();
    // The workers are stopped and the settings file written here, while a further signal still only reaches
    // the closer.
    form.reset();
    if (!settings.Write()) {
        kalmo::WriteText(STDERR_FILENO, "Kalmo: " + settings.WriteError() + "\n");
    }
    return result;
}
