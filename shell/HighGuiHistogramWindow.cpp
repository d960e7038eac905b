#include "HighGuiHistogramWindow.h"

#include <opencv2/highgui.hpp>

void CHighGuiHistogramWindow::ShowImage(const std::string& title, const cv::Mat& picture) {
    // Without the GUI_NORMAL flag HighGUI adds a toolbar that makes a small picture's window
    // several times wider than the picture.
    cv::namedWindow(title, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::imshow(title, picture);
}
