// Fraymind, the desktop program: the main window, then the genome window, then the
// highscore window, and the event loop until the main window closes.
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TForm1 Form1;
    TForm2 Form2(Form1);
    TForm3 Form3(Form1, Form1.World());
    Form1.SetSideWindows(Form2, Form3);
    Form1.show();
    return QApplication::exec();
}
