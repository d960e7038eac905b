#include "GuiHistogramWindow.h"

#include "GuiThread.h"

void CGuiHistogramWindow::ShowImage(const std::string& title, const cv::Mat& picture) {
    RunOnThreadOf(m_pContext, [&] { m_window.ShowImage(title, picture); });
}
