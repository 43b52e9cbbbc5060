// The shell's tests run inside the program's own application object.
#include "shell/App.h"

QApplication* ZunoCreateTestApplication(int& argc, char** argv)
{
    return new ka::App(argc, argv);
}
