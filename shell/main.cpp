#include <QApplication>
#include <QIcon>
#include <opencv2/highgui.hpp>

#include "MainFrame.h"
#include "ZorvaneApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvane"));
    QApplication::setApplicationVersion(QStringLiteral("0.8"));
    QApplication::setDesktopFileName(QStringLiteral("zorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zorvane.svg")));

    CZorvaneApp app;
    int exitCode = 0;
    if (!app.InitInstance(QApplication::arguments(), exitCode)) return exitCode;
    QObject::connect(app.MainFrame(), &CMainFrame::closed, &application, &QApplication::quit);
    app.ShowMainWindow();
    const int result = QApplication::exec();
    cv::destroyAllWindows();
    return result;
}
