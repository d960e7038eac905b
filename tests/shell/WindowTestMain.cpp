#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "tests/TempDir.h"

// The window tests need one QApplication for the whole run.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests without the test environment (no display, no leak
    // suppressions for the platform libraries), so listing makes no application.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Recent files and other settings go to a folder of the run's own.
    TempDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings.path.string()));
    return RUN_ALL_TESTS();
}
