// GoogleTest entry point of the dialog tests: one application object of the
// editor's kind, on the offscreen platform.
#include "application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    LApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
