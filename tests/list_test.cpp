// Console list output: one line per statement, item by item.
#include "layer.h"

class ListOutput : public LayerTest {};

TEST_F(ListOutput, RealAfterText) {
    const cilist c{0, 6, 0, nullptr, 0};
    s_wsle(&c);
    std::int32_t type = TYCHAR, one = 1;
    char text[] = " assumed dt =";
    do_lio(&type, &one, text, 13);
    float dt = 0.005f;
    type = TYREAL;
    do_lio(&type, &one, reinterpret_cast<char*>(&dt), 4);
    e_wsle();
    EXPECT_EQ(console(), "  assumed dt =  0.00499999989\n");
}
