// Classifying and testing single images and folders in the window: what decided, and where.
#include <QLabel>

#include "tests/shell/WindowFixture.h"

namespace {

// A filter file of a trees classifier trained on a generated folder, through the core.
fs::path MakeFilter(const fs::path& dir) {
    const fs::path folder = dir / "trained";
    MakeFolder(folder);
    CZorvDoc doc;
    COutputLog log;
    CWorkbench bench(doc, log);
    std::string error;
    EXPECT_TRUE(bench.SetWorkFolder(folder.string(), error)) << error;
    bench.ChooseSampleFolder(folder.string(), "*.jpg");
    bench.LoadSampleSet();
    bench.CreateTrainingSet();
    bench.ExtractTrainFeature();
    bench.TrainClassifier();
    const fs::path filter = dir / "made.zvf";
    EXPECT_TRUE(bench.ExportFilter(filter.string(), error)) << error;
    return filter;
}

QString FolderSummaryText(CMainFrame* frame) {
    const auto* label =
        frame->findChild<QWidget*>(QStringLiteral("folderPanel"))->findChild<QLabel*>();
    return label != nullptr ? label->text() : QString();
}

}  // namespace

// Someone holding only a filter file classifies a folder from a fresh window: the filter is
// checked when picked, the scores go to the folder, the page names the filter.
TEST(MainFrame, AFilterFileClassifiesAFolderFromAFreshWindow) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    const fs::path filter = MakeFilter(f.dir.path);
    const fs::path incoming = f.dir.path / "incoming";
    MakeFolder(incoming, 2, "in");
    QAction* classify = Act(f.frame, "actionClassifyFolder");
    ASSERT_TRUE(classify->isEnabled());

    // Not a filter: refused before a folder is asked for.
    const fs::path junk = f.dir.path / "junk.zvf";
    std::ofstream(junk) << "no filter";
    f.script.openFiles = QStringList{QString::fromStdString(junk.string())};
    classify->trigger();
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].startsWith(QStringLiteral("Cannot use the filter file ")))
        << Text(f.script.errors);
    EXPECT_TRUE(f.script.folderStarts.isEmpty()) << "no folder was asked for";

    f.script.openFiles = QStringList{QString::fromStdString(filter.string())};
    f.script.folders = QStringList{QString::fromStdString(incoming.string())};
    RunAction(f.frame, "actionClassifyFolder");
    EXPECT_EQ(f.script.errors.size(), 1) << Text(f.script.errors);
    EXPECT_EQ(f.frame->Workbench().GetLastFolderSummary().images, 4);
    EXPECT_TRUE(fs::exists(incoming / "FolderScores.csv"));
    EXPECT_TRUE(FolderSummaryText(f.frame).contains(QStringLiteral("from filter file ")))
        << FolderSummaryText(f.frame).toStdString();
    EXPECT_TRUE(Act(f.frame, "actionImportMail")->isEnabled());
}

// A folder without an image is an error, and the last folder's scores stay.
TEST(MainFrame, AFolderWithoutImagesIsAnErrorThatKeepsTheLastScores) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.TrainOnSampleFolder();
    EXPECT_TRUE(Act(f.frame, "actionImportMail")->isEnabled()) << "whenever no command runs";
    const fs::path png = f.dir.path / "png";
    fs::create_directories(png);
    std::mt19937 random(3);
    for (int i = 0; i < 3; ++i)
        cv::imwrite((png / ("shot" + std::to_string(i) + ".png")).string(),
                    MakeSampleImage(i % 2 == 0, random));
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(png.string())};
    RunAction(f.frame, "actionClassifyFolder");
    EXPECT_EQ(f.frame->Workbench().GetLastFolderSummary().images, 3) << "PNG files are images";
    const fs::path scores = f.dir.path / "samples" / "FolderScores.csv";
    const std::string before = [&] {
        std::ifstream in(scores);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    ASSERT_FALSE(before.empty());

    const fs::path empty = f.dir.path / "empty";
    fs::create_directories(empty);
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(empty.string())};
    RunAction(f.frame, "actionClassifyFolder");
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].contains(QStringLiteral("no image in "))) << Text(f.script.errors);
    std::ifstream in(scores);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), before);
}

// Test > Folder Pattern narrows the files the folder commands take; the folder dialog says which.
TEST(MainFrame, AFolderPatternNarrowsTheFilesAFolderCommandTakes) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.TrainOnSampleFolder();
    const fs::path mixed = f.dir.path / "mixed";
    MakeFolder(mixed, 2, "jpg");
    std::mt19937 random(5);
    cv::imwrite((mixed / "shot.png").string(), MakeSampleImage(true, random));
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(mixed.string())};
    RunAction(f.frame, "actionClassifyFolder");
    EXPECT_EQ(f.frame->Workbench().GetLastFolderSummary().images, 5);
    EXPECT_TRUE(f.script.folderCaptions.last().endsWith(QStringLiteral("every image format")));

    f.script.texts = QStringList{QStringLiteral("*.png")};
    Act(f.frame, "actionFolderPattern")->trigger();
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(mixed.string())};
    RunAction(f.frame, "actionClassifyFolder");
    EXPECT_EQ(f.frame->Workbench().GetLastFolderSummary().images, 1);
    EXPECT_TRUE(f.script.folderCaptions.last().endsWith(QStringLiteral("*.png")))
        << f.script.folderCaptions.last().toStdString();
}

// Test A Sample asks under its own name, shows the image with its verdict and says it.
TEST(MainFrame, TestASampleShowsItsVerdictAndScore) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.TrainOnSampleFolder();
    const fs::path image = f.dir.path / "samples" / "zzz_photo101.jpg";
    f.script.openFiles = QStringList{QString::fromStdString(image.string())};
    RunAction(f.frame, "actionTestSample");
    EXPECT_EQ(f.script.captions.value(f.script.captions.size() - 1),
              QStringLiteral("Test A Sample"));
    const QString message = f.frame->statusBar()->currentMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("zzz_photo101.jpg is ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(", score "))) << message.toStdString();
    EXPECT_EQ(f.frame->Workbench().GetLastSampleVerdict().path, image.string());
    cv::destroyAllWindows();
}
