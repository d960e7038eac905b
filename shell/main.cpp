/*
 * Starts the program: requests for text alone are answered through a QCoreApplication, while a
 * normal run gets a QApplication, the main window and the event loop. The exit code is
 * InitInstance's when start-up ends there, otherwise the loop's.
 */
#include <QApplication>
#include <QIcon>
#include <cstring>
#include <opencv2/highgui.hpp>

#include "MainFrame.h"
#include "Version.h"
#include "ZorvaneApp.h"
#include "platform/StandardDescriptors.h"

namespace {

// --help and --version answer without a display, as any command-line program does.
bool AsksOnlyForText(int argc, char** argv) {
    // Starts at 1 to pass over the program name.
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "-?", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    zv::OpenClosedStandardDescriptors();
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication text(argc, argv);
        CZorvaneApp app;
        int exitCode = 0;
        app.InitInstance(QCoreApplication::arguments(), exitCode);
        return exitCode;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setApplicationVersion(AppVersion());
    QApplication::setDesktopFileName(QStringLiteral("zorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zorvane.svg")));

    // Declared after the QApplication and so destroyed before it, since widgets must not outlive
    // it.
    CZorvaneApp app;
    int exitCode = 0;
    if (!app.InitInstance(QApplication::arguments(), exitCode)) return exitCode;
    QObject::connect(app.MainFrame(), &CMainFrame::closed, &application, &QApplication::quit);
    app.ShowMainWindow();
    const int result = QApplication::exec();
    // OpenCV's own windows are closed while the QApplication still exists.
    cv::destroyAllWindows();
    return result;
}
