/*
 * Shows a picture and then places its window, both on the context object's thread while the
 * calling thread waits.
 */
#include "GuiHistogramWindow.h"

#include <QWidget>

#include "GuiThread.h"
#include "ImageWindows.h"

void CGuiHistogramWindow::ShowImage(const std::string& title, const cv::Mat& picture) {
    RunOnThreadOf(m_pContext, [&] {
        m_window.ShowImage(title, picture);
        if (auto* mainWindow = qobject_cast<QWidget*>(m_pContext))
            PlaceImageWindow(title, mainWindow, QSize(picture.cols, picture.rows));
    });
}
