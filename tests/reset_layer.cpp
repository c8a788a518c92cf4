#include "reset_layer.h"

#include "recio/fio.h"

#include <cstdlib>

void reset_layer() {
    for (unit_rec& u : f__units) {
        if (u.stream && u.name) {
            std::fclose(u.stream);
            std::free(u.name);
            std::free(u.buffer);
        }
        u = unit_rec{};
    }
    f__init = 0;
    f__curunit = nullptr;
    f__cf = nullptr;
    f__elist = nullptr;
    f__fmtbuf = nullptr;
    f__fmtlen = 0;
    f__reading = f__sequential = f__formatted = f__external = 0;
    f__recpos = f__cursor = f__hiwater = f__cplus = 0;
    fatal_called = 0;
    closed_once = false;
}
