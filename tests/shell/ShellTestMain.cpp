#include <gtest/gtest.h>

#include <QApplication>

// Window tests need one QApplication for the whole run; HighGUI's windows share it.
int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment, and there may be no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
