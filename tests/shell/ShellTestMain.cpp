#include <gtest/gtest.h>

#include <QApplication>

// Window tests need one QApplication for the whole run; HighGUI's windows share it.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests without the test environment (no display, no leak
    // suppressions for the platform libraries), so listing makes no application.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
