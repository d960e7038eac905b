#include "SampleImageWindow.h"

#include <QSize>
#include <opencv2/highgui.hpp>

#include "ImageWindows.h"
#include "sampleset/SampleSet.h"

const cv::Mat* ShowSampleImage(CSampleSet& set, int sample, QWidget* mainWindow) {
    const cv::Mat* image = set.LoadImageByIndex(sample);
    if (image == nullptr) return nullptr;
    ShowInSampleImageWindow(*image, mainWindow);
    return image;
}

void ShowInSampleImageWindow(const cv::Mat& picture, QWidget* mainWindow) {
    // GUI_NORMAL: without it HighGUI adds a toolbar wider than a small image.
    cv::namedWindow(kSampleImageWindow, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::imshow(kSampleImageWindow, picture);
    PlaceImageWindow(kSampleImageWindow, mainWindow, QSize(picture.cols, picture.rows));
}
