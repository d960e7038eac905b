/*
 * Shows two pictures of different sizes through one CHighGuiHistogramWindow, then asks HighGUI by
 * title for each window's state and for the picture size.
 */
#include <gtest/gtest.h>

#include <opencv2/highgui.hpp>

#include "shell/HighGuiHistogramWindow.h"

TEST(HighGuiHistogramWindow, ShowsEachTitleInAWindowTheSizeOfThePicture) {
    CHighGuiHistogramWindow window;
    const cv::Mat colour(160, 160, CV_32FC1, cv::Scalar(0.5));
    const cv::Mat gradient(100, 320, CV_32FC1, cv::Scalar(1.0));
    window.ShowImage("Color Histogram", colour);
    window.ShowImage("Gradient Histogram", gradient);
    window.ShowImage("Color Histogram", colour);  // reuses the window
    cv::waitKey(1);
    for (const char* title : {"Color Histogram", "Gradient Histogram"}) {
        EXPECT_GE(cv::getWindowProperty(title, cv::WND_PROP_VISIBLE), 0.0) << title;
        EXPECT_EQ(cv::getWindowProperty(title, cv::WND_PROP_AUTOSIZE), cv::WINDOW_AUTOSIZE)
            << title;
    }
    // cv::Mat takes rows before columns, so the 100 x 320 picture must measure 320 wide and 100
    // high here.
    const cv::Rect rect = cv::getWindowImageRect("Gradient Histogram");
    EXPECT_EQ(rect.width, 320);
    EXPECT_EQ(rect.height, 100);
    cv::destroyAllWindows();
}
