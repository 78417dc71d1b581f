// The three windows wired together as the program wires them, for tests that drive the
// main window and look at the side windows.
#pragma once

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

/// Lets pending events (layout, resize, show) run.
inline void Settle() {
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

class ProgramFixture : public ::testing::Test {
  protected:
    ProgramFixture() : form2(form1), form3(form1, form1.World()) {
        form1.SetSideWindows(form2, form3);
        form1.show();
        Settle();
    }

    /// "start", with the timer held so that the test decides when ticks happen.
    void Start() {
        form1.start1->trigger();
        form1.T->stop();
    }

    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
};
