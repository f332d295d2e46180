#include "ShellFixture.h"

using namespace shell_test;

namespace {
using Road = Journey;
}

// Home, lesson, menu, each entry with its next and previous screens, return,
// home: every lesson in turn, in one run of the program.
TEST_F(Road, EveryLessonCanBeWalkedFromHomeAndBack) {
    for (int lesson = 1; lesson <= 20; ++lesson) {
        SCOPED_TRACE("lesson " + std::to_string(lesson));
        EXPECT_EQ(walkRoad(*shell, lesson), 12);
        if (HasFailure()) break;
    }
    EXPECT_EQ(shell->node("lesContainer")->childCount(), 0u);
}
