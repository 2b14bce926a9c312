// The reference of first_frame_bench: a bare Qt window with one label, in a
// program that links Qt Widgets and nothing else, so that what it costs to
// start is Qt's own. It prints the benchmark's marker line once its first
// frame has been painted, the way the program under test does.
#include "host/first_frame.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Bare window"));
    label.resize(1280, 800);
    label.show();
    afterFirstFrame(label, [] {
        std::fputs("first frame shown\n", stderr);
        std::fflush(stderr);
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
