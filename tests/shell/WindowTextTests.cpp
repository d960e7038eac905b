// The status bar's count and Cancel, and the words drawn over the Sample Image.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "WindowFixture.h"
#include "features/text/WordBoxes.h"
#include "shell/ImageWindows.h"
#include "shell/SampleImageWindow.h"
#include "shell/SampleTableModel.h"

namespace {

QLabel* Count(CMainFrame* frame) {
    return frame->findChild<QLabel*>(QStringLiteral("commandCount"));
}

QToolButton* CancelButton(CMainFrame* frame) {
    return frame->findChild<QToolButton*>(QStringLiteral("cancelCommand"));
}

// Pixels of the Sample Image window, as it paints itself, in the words' box colour.
int BoxPixels() {
    QWidget* window = FindImageWindow(kSampleImageWindow);
    if (window == nullptr) return -1;
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            count += c.red() == kWordBoxColour[2] && c.green() == kWordBoxColour[1] &&
                     c.blue() == kWordBoxColour[0];
        }
    return count;
}

}  // namespace

// While a command counts, the status bar says what; Cancel shows only while the command can be
// stopped, and it and Esc stop it where a stopped run ends.
TEST(WindowProgress, TheStatusBarNamesTheCountAndOffersCancelWhereItStops) {
    const struct {
        const char* command;
        std::vector<const char*> before;
        int holdAt;
        const char* count;
        bool bCancel;
        bool bEsc;             // stopped by Esc rather than the button
        const char* stopLine;  // logged when it stops
        const char* status;    // the status bar's start when it has ended
    } cases[] = {
        {"actionLoadSampleSet", {}, 3, "Loading images: 3 of 16", true, false,
         "Load Sample Set stopped after 3 of 16 images.", "The set holds 3 images"},
        {"actionExtractTrainFeature",
         {"actionLoadSampleSet", "actionCreateTrainingSet"},
         1,
         "Extracting features: 1 of 8",
         false,
         true,
         nullptr,
         "Ready"},
        {"actionCrossValidation", {"actionLoadSampleSet"}, 2, "Cross Validation: 2 of 5 folds",
         true, true, "Cross Validation stopped after 2 of 5 folds.",
         "Stopped; the log says where."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        AppFixture f;
        ASSERT_TRUE(f.Start());
        f.OpenSampleFolder();
        for (const char* step : c.before) RunAction(f.frame, step);
        LogLines log(f.frame);
        ProgressGate gate;
        gate.Install(f.frame, c.holdAt);
        Act(f.frame, c.command)->trigger();
        // The held count reaches the window as a queued call after the gate closes.
        WaitFor([&] { return gate.reached && Count(f.frame)->text() == c.count; });
        ASSERT_TRUE(gate.reached);
        EXPECT_TRUE(Count(f.frame)->isVisible());
        EXPECT_EQ(Count(f.frame)->text().toStdString(), c.count);
        EXPECT_EQ(CancelButton(f.frame)->isVisible(), c.bCancel);
        EXPECT_EQ(Act(f.frame, "actionCancelCommand")->isEnabled(), c.bCancel);
        if (c.bEsc) {
            QApplication::setActiveWindow(f.frame);
            QTest::keyClick(f.frame, Qt::Key_Escape);
        } else {
            CancelButton(f.frame)->click();
        }
        EXPECT_EQ(f.frame->Workbench().IsStopRequested(), c.bCancel);
        gate.Open();
        ASSERT_TRUE(WaitUntilIdle(f.frame));
        if (c.stopLine != nullptr) {
            EXPECT_TRUE(WaitFor([&] { return log.Has(c.stopLine); })) << Text(log.lines);

        } else {
            EXPECT_TRUE(f.frame->GetFlags().m_bTrainFeaturesReady) << "it ran to its end";
        }
        EXPECT_TRUE(f.frame->statusBar()->currentMessage().startsWith(c.status))
            << f.frame->statusBar()->currentMessage().toStdString();
        EXPECT_FALSE(CancelButton(f.frame)->isVisible());
        EXPECT_FALSE(Count(f.frame)->isVisible());
        EXPECT_FALSE(Act(f.frame, "actionCancelCommand")->isEnabled());
    }
}

// With View > Recognised Text on, the Sample Image window shows the boxes of the words read in
// the sample (read on the command thread, kept in the work folder's cache); off, the plain image.
TEST(WindowText, ShowRecognisedTextDrawsTheWordsOverTheSampleImage) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    const fs::path samples = f.dir.path / "samples";
    MakeFolder(samples);
    cv::Mat offer(150, 480, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(offer, "FREE OFFER", {20, 100}, cv::FONT_HERSHEY_SIMPLEX, 2.2, {0, 0, 0}, 5);
    ASSERT_TRUE(cv::imwrite((samples / "1offer.jpg").string(), offer));
    f.script.openFiles = QStringList{QString::fromStdString((samples / "1offer.jpg").string())};
    Act(f.frame, "actionOpenSampleSet")->trigger();
    RunAction(f.frame, "actionLoadSampleSet");
    CSampleView* list = f.frame->SampleListPane();
    const QModelIndex row = RowOf(list, "1offer.jpg");
    ASSERT_TRUE(row.isValid());

    QAction* showText = Act(f.frame, "actionViewRecognisedText");
    ASSERT_TRUE(showText->isCheckable());
    showText->setChecked(true);
    LogLines log(f.frame);
    list->OnRowDoubleClick(row);
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_GT(BoxPixels(), 100) << "boxes around the words";
    // The words themselves: in the log, and in the image window's tooltip.
    EXPECT_TRUE(WaitFor([&] { return log.Has("Words read in 1offer.jpg: "); })) << Text(log.lines);
    EXPECT_TRUE(log.Has("OFFER")) << Text(log.lines);
    EXPECT_TRUE(FindImageWindow(kSampleImageWindow)->toolTip().contains("OFFER"));
    EXPECT_TRUE(fs::is_directory(samples / "OcrCache")) << "the work folder's cache";
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().contains("1offer.jpg"))
        << f.frame->statusBar()->currentMessage().toStdString();

    showText->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxPixels(), 0) << "the plain image";
    list->OnRowDoubleClick(row);
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_EQ(BoxPixels(), 0);

    // Test A Sample shows the tested image with its words while the action is on.
    cv::destroyAllWindows();
    for (const char* step : {"actionCreateTrainingSet", "actionExtractTrainFeature",
                             "actionTrainClassifier"})
        RunAction(f.frame, step);
    showText->setChecked(true);
    f.script.openFiles = QStringList{QString::fromStdString((samples / "1offer.jpg").string())};
    RunAction(f.frame, "actionTestSample");
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_GT(BoxPixels(), 100);
    cv::destroyAllWindows();
}

// Without the language data the action is disabled and says what to install; the rest works.
TEST(WindowText, WithoutLanguageDataTheActionNamesThePackage) {
    const NoLanguageData noData;
    AppFixture f;
    ASSERT_TRUE(f.Start());
    QMenu* view = nullptr;
    for (QAction* menu : f.frame->menuBar()->actions())
        if (menu->text() == "&View") view = menu->menu();
    ASSERT_NE(view, nullptr);
    emit view->aboutToShow();  // the menu opens at once; the answer comes when found
    QAction* showText = Act(f.frame, "actionViewRecognisedText");
    EXPECT_TRUE(WaitFor([&] { return !showText->isEnabled(); }));
    EXPECT_FALSE(showText->isChecked());
    EXPECT_TRUE(showText->toolTip().contains("tesseract-ocr-eng")) << showText->toolTip().toStdString();
    EXPECT_TRUE(showText->statusTip().contains("tesseract-ocr-eng"));
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    EXPECT_EQ(Rows(f.frame->SampleListPane()), 2 * kPerClass);
    EXPECT_FALSE(showText->isEnabled()) << "stays disabled after a command";
}
