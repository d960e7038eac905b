#pragma once

class CSampleSet;
class QWidget;

// Loads the sample's image as the set's current image and shows it in OpenCV's "Sample Image"
// window, reusing the window when it is open, placed beside the main window; shows nothing when
// the sample is out of range or its image does not load. GUI thread only.
void ShowSampleImage(CSampleSet& set, int sample, QWidget* mainWindow);

// The window's title, for tests and for closing it.
inline constexpr const char* kSampleImageWindow = "Sample Image";
