// The process entry: the layer prepared, then the run.
#include "convert.h"

#include "../recio/recio.h"

#include <cstdlib>

int main(int argc, char** argv) {
    f_setarg(argc, argv);
    f_setsig();
    f_init();
    std::atexit(f_exit);
    MAIN__();
    return 0;
}
