// The frame's Sample Image window: a sample's image, and the words read in it on request.
#include <QAction>
#include <QFileInfo>
#include <QWidget>
#include <future>
#include <memory>

#include "ImageWindows.h"
#include "MainFrame.h"
#include "SampleImageWindow.h"
#include "features/text/OcrSettings.h"
#include "features/text/TesseractEngine.h"
#include "features/text/TextFeatureVector.h"
#include "features/text/WordBoxes.h"
#include "outputlog/OutputLog.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

void CMainFrame::ShowSample(int sample) {
    if (IsCommandRunning()) return;
    CSampleSet& set = m_doc.m_sampleSet;
    const cv::Mat* image = set.LoadImageByIndex(sample);
    if (image == nullptr) return;
    ShowImage(*image, zv::PathToNarrow(set.GetFilePath(sample)));
}

// Test A Sample's image opens in the Sample Image window; its title and the status bar say the
// verdict and what gave it.
void CMainFrame::ShowTestedSample() {
    const CWorkbench::SampleVerdict& v = m_workbench.GetLastSampleVerdict();
    if (v.path.empty()) return;
    ShowImageFile(QString::fromStdString(v.path));
    QString verdict = v.bSpam ? tr("spam") : tr("normal");
    if (v.score) verdict += tr(", score %1").arg(*v.score, 0, 'g', 4);
    verdict += QString::fromStdString(v.known);
    TitleSampleImageWindow(v.path, verdict.toStdString());
    SetIdleMessage(tr("%1 is %2 (%3)")
                       .arg(QFileInfo(QString::fromStdString(v.path)).fileName(), verdict,
                            QString::fromStdString(m_workbench.DescribeClassifier())));
}

void CMainFrame::ShowImage(const cv::Mat& image, const std::string& path) {
    // A copy: the set replaces its current image with the next one it loads.
    m_shownImage = image.clone();
    m_strShownPath = path;
    m_pShownWords.reset();
    ShowInSampleImageWindow(m_shownImage, this, m_strShownPath);
    ShowWordsAsTip();
    if (IsShowingText()) ReadShownText();
}

void CMainFrame::ReadShownText() {
    if (m_strShownPath.empty() || IsCommandRunning()) return;
    const std::string path = m_strShownPath;
    auto words = std::make_shared<COcrResult>();
    auto read = std::make_shared<bool>(false);
    auto error = std::make_shared<std::string>();
    RunCommand(
        tr("Reading the text of %1...")
            .arg(QFileInfo(QString::fromStdString(path)).fileName()),
        [this, path, words, read, error] {
            *read = m_workbench.ReadImageText(path, *words, *error);
        },
        [this, path, words, read, error] {
            // Another image may be on show by now.
            if (path != m_strShownPath) return;
            if (!*read) {
                if (!m_workbench.IsStopRequested())
                    SetIdleMessage(tr("Cannot read the text of %1: %2")
                                       .arg(QString::fromStdString(path),
                                            error->empty() ? tr("see the log")
                                                           : QString::fromStdString(*error)));
                return;
            }
            m_pShownWords = words;
            if (IsImageWindowOpen()) RedrawShownImage();
            LogShownWords();
            int sure = 0;
            for (const COcrWord& word : words->m_words) sure += word.m_fConfidence >= kConfidentWord;
            SetIdleMessage(tr("%1 words read in %2, %3 of them confidently.")
                               .arg(words->m_words.size())
                               .arg(QFileInfo(QString::fromStdString(path)).fileName())
                               .arg(sure));
        });
}

void CMainFrame::RedrawShownImage() {
    if (m_shownImage.empty()) return;
    if (IsShowingText() && m_pShownWords)
        ShowInSampleImageWindow(DrawRecognisedWords(m_shownImage, *m_pShownWords), this,
                                m_strShownPath);
    else
        ShowInSampleImageWindow(m_shownImage, this, m_strShownPath);
    ShowWordsAsTip();
}

void CMainFrame::OnShowRecognisedText(bool bOn) {
    if (bOn && !CheckTextKind()) return;
    // A window the user closed stays closed until a sample is shown again.
    if (!IsImageWindowOpen()) return;
    if (bOn && !m_pShownWords)
        ReadShownText();
    else
        RedrawShownImage();
}

// The words as read, line by line: in the log, and as the image window's tooltip while the
// boxes are drawn.
QString CMainFrame::ShownWordsText(const QString& lineBreak) const {
    if (!m_pShownWords) return {};
    QString text;
    int line = -1;
    for (const COcrWord& word : m_pShownWords->m_words) {
        if (line >= 0) text += word.m_nLine != line ? lineBreak : QStringLiteral(" ");
        text += QString::fromStdString(word.m_strText);
        line = word.m_nLine;
    }
    return text;
}

void CMainFrame::LogShownWords() {
    const QString name = QFileInfo(QString::fromStdString(m_strShownPath)).fileName();
    const QString words = ShownWordsText(QStringLiteral(" | "));
    m_log.AddLogLine((words.isEmpty() ? tr("No words read in %1.").arg(name)
                                      : tr("Words read in %1: %2").arg(name, words))
                         .toStdString());
}

void CMainFrame::ShowWordsAsTip() {
    QWidget* window = FindImageWindow(kSampleImageWindow);
    if (window == nullptr) return;
    const bool shown = IsShowingText() && m_pShownWords && !m_pShownWords->m_words.empty();
    window->setToolTip(shown ? ShownWordsText(QStringLiteral("\n")) : QString());
}

bool CMainFrame::IsImageWindowOpen() const {
    const QWidget* window = FindImageWindow(kSampleImageWindow);
    return window != nullptr && window->isVisible() && !m_shownImage.empty();
}

bool CMainFrame::IsShowingText() const {
    return m_pShowText->isChecked() && m_textKindAvailable.value_or(true);
}

// Loading the engine takes a quarter of a second, so the first look (the View menu opening)
// starts it on a thread of its own and the menu opens at once; the answer disables the action
// when it comes. Turning the action on waits for it.
void CMainFrame::StartTextKindCheck() {
    if (m_textKindCheck.valid()) return;
    COcrSettings settings;
    settings.m_loaderOptions = m_workbench.GetLoaderOptions();
    m_textKindCheck = std::async(std::launch::async, [this, settings] {
                          std::string error;
                          if (TextRecognitionAvailable(settings, error)) error.clear();
                          else if (error.empty()) error = "Text recognition is unavailable.";
                          QMetaObject::invokeMethod(
                              this, [this] { CheckTextKind(); }, Qt::QueuedConnection);
                          return error;
                      }).share();
}

bool CMainFrame::CheckTextKind() {
    if (m_textKindAvailable) return *m_textKindAvailable;
    StartTextKindCheck();
    const std::string& error = m_textKindCheck.get();
    m_textKindAvailable = error.empty();
    if (!*m_textKindAvailable) {
        const QString why = QString::fromStdString(error);
        m_pShowText->setChecked(false);
        m_pShowText->setEnabled(false);
        m_pShowText->setStatusTip(why);
        m_pShowText->setToolTip(why);
        DisableTextLearners(why);
    }
    return *m_textKindAvailable;
}
