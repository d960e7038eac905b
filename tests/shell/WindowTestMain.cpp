#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QSettings>

#include "tests/TempDir.h"

// The window tests need one QApplication for the whole run; test discovery runs this without
// the test environment, hence the offscreen default.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // Recent files and other settings go to a folder of the run's own.
    TempDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(settings.path.string()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
