// The Qt application of a benchmark of the windowed program, without a display (QT_QPA_PLATFORM=offscreen unless
// set otherwise); made on first use and kept for the program's life.
#pragma once

#include <QApplication>

#include <cstdlib>

inline QApplication& BenchOffscreenApp()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "k7_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}
