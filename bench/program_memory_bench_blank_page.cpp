// The reference of program_memory_bench: a bare QtWebEngine program with one
// blank page in a window, started the way the program under test is. It
// prints "blank page loaded" once the page has loaded, then stays until it
// is killed, so that its memory can be read.
#include <QApplication>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QWebEngineView view;
    view.resize(1280, 800);
    QObject::connect(&view, &QWebEngineView::loadFinished, [](bool) {
        std::fputs("blank page loaded\n", stderr);
        std::fflush(stderr);
    });
    view.load(QUrl(QStringLiteral("about:blank")));
    view.show();
    return QApplication::exec();
}
