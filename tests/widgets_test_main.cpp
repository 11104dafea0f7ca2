// GoogleTest entry point for the tests of controls and windows: one
// application object of the editor's kind, on the offscreen platform with a
// screen of 1920 x 1080. Its
// exception dialog prints instead of waiting for a click; the tests that look
// at it record it.
#include "application.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // A window test never searches for processors beyond this machine.
    if (qEnvironmentVariableIsEmpty("QK715_DISCOVERY_ADDRESS"))
        qputenv("QK715_DISCOVERY_ADDRESS", "127.0.0.1");
    // Windows open on a desktop-sized screen, as the editor's users have.
    LUseOffscreenScreen(QSize(1920, 1080));
    LApplication app(argc, argv);
    app.SetExceptionPresenter([](const QString&, const QString& message) {
        std::fprintf(stderr, "exception dialog: %s\n", qPrintable(message));
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
