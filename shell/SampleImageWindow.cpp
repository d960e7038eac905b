/*
 * Keeps one named HighGUI window for whichever picture is shown last. ShowSampleImage has the set
 * load the picture and hands it on with its path; ShowInSampleImageWindow then creates or reuses
 * the window, draws, titles it, adds the close keys and places it. The window must exist before it
 * can be titled or its widget looked up.
 */
#include "SampleImageWindow.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QSize>
#include <QVariant>
#include <QWidget>
#include <opencv2/highgui.hpp>

#include "ImageWindows.h"
#include "platform/TextCodec.h"
#include "sampleset/SampleSet.h"

namespace {

// The mark sits on the widget itself, so it goes when the window does and a newly created window
// gets its own shortcuts.
constexpr const char* kCloseKeyProperty = "zvCloseKey";

// Esc and the usual close key close the window, which has no close button of its own where no
// window manager draws one.
void AddCloseKeys(QWidget* window) {
    // The window is reused from picture to picture; a second shortcut on the same key would be
    // ambiguous to Qt, and activated would no longer fire.
    if (window->property(kCloseKeyProperty).toBool()) return;
    window->setProperty(kCloseKeyProperty, true);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

}  // namespace

const cv::Mat* ShowSampleImage(CSampleSet& set, int sample, QWidget* mainWindow) {
    const cv::Mat* image = set.LoadImageByIndex(sample);
    if (image == nullptr) return nullptr;
    ShowInSampleImageWindow(*image, mainWindow, zv::PathToNarrow(set.GetFilePath(sample)));
    return image;
}

// "/mail/cat.png" with the note "spam, score 0.31" gives "Sample Image - cat.png: spam, score
// 0.31". HighGUI still knows the window by kSampleImageWindow.
void TitleSampleImageWindow(const std::string& path, const std::string& note) {
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    std::string title = kSampleImageWindow;
    if (!name.empty()) title += " - " + name;
    if (!note.empty()) title += ": " + note;
    cv::setWindowTitle(kSampleImageWindow, title);
}

void ShowInSampleImageWindow(const cv::Mat& picture, QWidget* mainWindow, const std::string& path) {
    // GUI_NORMAL: without it HighGUI adds a toolbar wider than a small image.
    cv::namedWindow(kSampleImageWindow, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
    cv::imshow(kSampleImageWindow, picture);
    TitleSampleImageWindow(path);
    if (QWidget* window = FindImageWindow(kSampleImageWindow)) AddCloseKeys(window);
    PlaceImageWindow(kSampleImageWindow, mainWindow, QSize(picture.cols, picture.rows));
}
