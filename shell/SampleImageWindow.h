#pragma once
#include <string>

namespace cv {
class Mat;
}
class CSampleSet;
class QWidget;

// Loads the sample's image as the set's current image and shows it in OpenCV's "Sample Image"
// window, reusing the window when it is open, placed beside the main window; shows nothing when
// the sample is out of range or its image does not load. Returns the image shown, null when
// none. GUI thread only.
const cv::Mat* ShowSampleImage(CSampleSet& set, int sample, QWidget* mainWindow);

// Shows a picture in the "Sample Image" window as above: a sample's image, or one drawn from it;
// the title names the file when its path is given. Esc closes the window.
void ShowInSampleImageWindow(const cv::Mat& picture, QWidget* mainWindow,
                             const std::string& path = {});
// Titles the window with the file's name and a note on it ("spam, score 0.31").
void TitleSampleImageWindow(const std::string& path, const std::string& note = {});

// The window's title, for tests and for closing it.
inline constexpr const char* kSampleImageWindow = "Sample Image";
