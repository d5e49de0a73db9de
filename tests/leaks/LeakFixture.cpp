// A program for the leak check's own test (leakcheck_test.py): it leaks or not, as its argument says, from
// where the program's leaks hide from a suppression of a library: under the library's frames and under Qt's
// event loop. Whatever it leaks itself, the library it calls (KeepingLibrary.cpp) drops memory of its own.

#include "KeepingLibrary.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {

bool leakInCallback = false;

void calledBack() {
    if (leakInCallback) {
        char* volatile dropped = new char[4242];
        (void)dropped;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    leakInCallback = std::strcmp(mode, "callback") == 0;
    const bool leakInTimer = std::strcmp(mode, "timer") == 0;
    QTimer::singleShot(0, &app, [&] {
        quorvelLibraryRuns(calledBack);
        if (leakInTimer) {
            int* volatile dropped = new int[1000];
            (void)dropped;
        }
        app.quit();
    });
    return app.exec();
}
