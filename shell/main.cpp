#include <QApplication>
#include <QIcon>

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
    app.ShowMainWindow();
    return QApplication::exec();
}
