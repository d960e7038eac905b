#include "ImageWindows.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int kGap = 8;
constexpr const char* kPlacedProperty = "zvImageWindowPlaced";

QRect AvailableScreen(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// The top of the main window's client area below its menu bar and toolbars.
int ContentTop(QWidget* mainWindow) {
    const auto* frame = qobject_cast<QMainWindow*>(mainWindow);
    const QWidget* central = frame ? frame->centralWidget() : nullptr;
    return central ? central->mapToGlobal(QPoint(0, 0)).y() : mainWindow->geometry().top();
}

// A window placed before keeps its place unless the larger picture it shows now would reach
// past the screen: then it moves in just far enough.
void KeepOnScreen(QWidget* window, const QWidget* mainWindow, const QSize& picture) {
    const QRect screen = AvailableScreen(mainWindow);
    const QRect frame = window->frameGeometry();
    const QSize size = frame.size().expandedTo(picture + (frame.size() - window->geometry().size()));
    QPoint at = frame.topLeft();
    at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - size.width())));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - size.height())));
    if (at != frame.topLeft()) window->move(at);
}

}  // namespace

QWidget* FindImageWindow(const std::string& title) {
    const QString name = QString::fromStdString(title);
    for (QWidget* widget : QApplication::topLevelWidgets())
        // The title may go on to name what the window shows ("Sample Image - 1a.jpg").
        if (widget->objectName() == name && widget->windowTitle().startsWith(name)) return widget;
    return nullptr;
}

void PlaceImageWindow(const std::string& title, QWidget* mainWindow, const QSize& picture) {
    QWidget* window = FindImageWindow(title);
    if (window == nullptr || mainWindow == nullptr) return;
    if (window->property(kPlacedProperty).toBool()) {
        KeepOnScreen(window, mainWindow, picture);
        return;
    }
    window->setProperty(kPlacedProperty, true);
    // A window manager keeps a tool window above the window it belongs to; a plain top-level
    // window would go behind the main window whenever that is activated, e.g. by the label
    // dialog. Changing the kind hides the window until it is shown again.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::Tool, true);
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(mainWindow->window()->windowHandle());

    const QRect screen = AvailableScreen(mainWindow);
    const QRect main = mainWindow->window()->frameGeometry();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize size = window->frameGeometry().size().expandedTo(picture + frame);
    const int top = std::max(screen.top(), ContentTop(mainWindow->window()));
    // Under the image windows already placed, or left of them when there is no room below.
    int y = top;
    int leftmost = std::min(screen.right(), main.right()) + 1;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !other->property(kPlacedProperty).toBool())
            continue;
        y = std::max(y, other->frameGeometry().bottom() + 1 + kGap);
        leftmost = std::min(leftmost, other->frameGeometry().left());
    }
    int x = main.right() + 1 + kGap;
    if (x + size.width() > screen.right())
        x = std::min(screen.right(), main.right()) - size.width() - kGap;
    if (y + size.height() > screen.bottom()) {
        y = top;
        x = leftmost - size.width() - kGap;
    }
    window->move(std::max(screen.left(), x), y);
    if (shown) window->show();
}

void PlaceBesideImageWindow(QWidget* dialog, const std::string& title) {
    const QWidget* image = FindImageWindow(title);
    if (image == nullptr || !image->isVisible()) return;
    dialog->adjustSize();
    const QRect screen = AvailableScreen(image);
    const QRect shown = image->frameGeometry();
    const QSize size = dialog->frameGeometry().size();
    QPoint at(shown.left() - kGap - size.width(), shown.top());
    if (at.x() < screen.left()) at = QPoint(shown.left(), shown.bottom() + 1 + kGap);
    at.setY(std::min(at.y(), screen.bottom() - size.height()));
    dialog->move(at);
}
