// Fraymind, the desktop program: a run controller, the main window over it (which makes its
// side windows), and the event loop until the main window closes.
#include "common/clock_seed.h"
#include "run/settings.h"
#include "ui/main_window.h"
#include "ui/run_controller.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace fraymind;
    QApplication app(argc, argv);
    RunController controller(RunSettings{}, ClockSeed());
    MainWindow window(controller);
    window.show();
    return QApplication::exec();
}
