// Kalmo: carries the route lists of a route planner to the navigator on an attached handheld.

#include "window/SignalCloser.h"
#include "window/UDaveruroro.h"

#include <QApplication>
#include <clocale>
#include <memory>

int main(int argc, char* argv[]) {
    // File names are compared without regard to letter case under the user's locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    auto form = std::make_unique<kalmo::TForm1>();
    kalmo::SignalCloser closer(form.get());
    form->show();
    const int result = QApplication::exec();
    // The workers are stopped here, while a further signal still only reaches the closer.
    form.reset();
    return result;
}
