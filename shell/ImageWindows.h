#pragma once
#include <string>

class QSize;
class QWidget;

// OpenCV's image windows ("Sample Image", the histograms) are top-level windows of their own.
// The first time one opens it is placed beside the main window: right of it when the screen has
// room, else inside its right-hand edge below its toolbar, under the image windows placed
// before, and it becomes a tool window of the main window, so that a window manager keeps it
// above the main window when that is activated. GUI thread only.
// Later it keeps the place the user left it in, unless a larger picture would reach past the
// screen; then it moves in just far enough. The picture's size is passed in: the window may
// not have taken it yet.
void PlaceImageWindow(const std::string& title, QWidget* mainWindow, const QSize& picture);

// The image window of that title, or null when it is not open.
QWidget* FindImageWindow(const std::string& title);

// Moves a dialog about to open beside the image window of that title (left of it, or below it
// when there is no room), so that the image stays in view while the dialog asks about it.
void PlaceBesideImageWindow(QWidget* dialog, const std::string& title);
