// The learners' commands in the window: Compare Classifiers, Classify Folder, the operating
// point of the Results dock and the Classifier menu.
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include "shell/ComparisonPanel.h"
#include "tests/shell/WindowFixture.h"

namespace {

// The learners expected in the comparison's rows, from top to bottom. The tests index this list
// with the row number, so its order is checked as well as its names, and it must stay as long as
// their loops, 6.
const QStringList kDefaultLearners = {"trees", "trees-sum",    "boost",
                                      "svm",   "boost+layout", "svm+layout"};

// Looks for an entry of the Test menu by its visible text. The menu is found by its title
// including the mnemonic ampersand, and the entry's text must match exactly, so the dots of
// "Classify Folder..." count. Entries inside submenus are not searched, and a window without such
// a menu gives false.
bool InTestMenu(CMainFrame* frame, const QString& text) {
    for (QMenu* menu : frame->findChildren<QMenu*>())
        if (menu->title() == QStringLiteral("Te&st"))
            for (QAction* action : menu->actions())
                if (action->text() == text) return true;
    return false;
}

}  // namespace

// Follows one comparison from the disabled command to its views: status bar, table and chart are
// checked against the rows the workbench kept, so the test does not depend on which learner wins.
// The Cross Validation at the end shows the dock turning back to its other page.
TEST(MainFrame, ComparesTheClassifiersAndShowsTheirTableAndCurves) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    QAction* compare = Act(f.frame, "actionCompareClassifiers");
    EXPECT_TRUE(InTestMenu(f.frame, QStringLiteral("Compare Classifiers")));
    EXPECT_FALSE(compare->isEnabled());
    f.OpenSampleFolder();
    EXPECT_FALSE(compare->isEnabled()) << "nothing loaded yet";
    RunAction(f.frame, "actionLoadSampleSet");
    EXPECT_TRUE(compare->isEnabled());

    // Triggered directly instead of through RunAction, because the next checks need the command
    // still running.
    compare->trigger();
    EXPECT_TRUE(f.frame->IsCommandRunning());
    EXPECT_FALSE(compare->isEnabled());
    EXPECT_FALSE(f.frame->MaxFalseBlockBox()->isEnabled()) << "the command reads it";
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    EXPECT_TRUE(log.Has(QStringLiteral("Compare classifiers on the 5 folds")));

    const CComparison& comparison = f.frame->Workbench().GetLastComparison();
    // Fatal on a mismatch, since the code below takes the maximum of these rows and indexes them
    // up to 5.
    ASSERT_EQ(comparison.rows.size(), 6u);
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().startsWith(
        QStringLiteral("Compared 6 classifiers on 16 images")))
        << f.frame->statusBar()->currentMessage().toStdString();
    // The best ranking and the best catch at 1 % are named each, whichever learners they are.
    const auto best = [&](auto figure) {
        // max_element returns the first of equal maxima, so at a tie the earlier row wins, and the
        // status text has to name that same learner.
        const auto top = std::max_element(
            comparison.rows.begin(), comparison.rows.end(),
            [&](const auto& a, const auto& b) { return figure(a) < figure(b); });
        return QString::fromStdString(top->learner);
    };
    const QString status = f.frame->statusBar()->currentMessage();
    // A row without an AUC counts as -1, below any real one, so it can win only if no row has a
    // figure. The share caught at 1 % is treated the same way.
    EXPECT_TRUE(status.contains(QStringLiteral("highest AUC: %1 (").arg(best([](const auto& row) {
        return row.auc.value_or(-1.0);
    })))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("most spam caught at 1 %: %1 (").arg(best(
        [](const auto& row) { return row.caughtAt1.value_or(-1.0); })))) << status.toStdString();
    EXPECT_TRUE(f.frame->ResultsDock()->isVisible());
    EXPECT_EQ(f.frame->ResultsTabs()->currentWidget(), f.frame->ComparisonPanel());
    QTableWidget* table = f.frame->ComparisonPanel()->Table();
    ASSERT_EQ(table->rowCount(), 6);
    const QList<QtCharts::QAbstractSeries*> curves = f.frame->ComparisonPanel()->Chart()->series();
    // With both counts fixed at 6, the loop can read the table's items and the curves by row
    // number.
    ASSERT_EQ(curves.size(), 6);
    for (int r = 0; r < 6; ++r) {
        // Row r of the comparison, row r of the table and curve r must belong to the same learner;
        // the loop ties the three together by position.
        const CompareRow& row = comparison.rows[static_cast<std::size_t>(r)];
        EXPECT_EQ(table->item(r, 0)->text(), kDefaultLearners[r]);
        EXPECT_EQ(table->item(r, 1)->text(), QString::number(*row.Accuracy(), 'f', 4));
        // Rates, as on the Evaluation page; the counts behind them in the tooltips.
        const int spam = static_cast<int>(std::count(row.spam.begin(), row.spam.end(), true));
        const int normal = static_cast<int>(row.spam.size()) - spam;
        // The divisors 8.0 and the "of 8" texts below hold just for this set of 8 spam and 8
        // normal images.
        ASSERT_EQ(spam, 8);
        ASSERT_EQ(normal, 8);
        // With one normal image blocked this is 1 / 8, shown as 0.125, and the tooltip reads "1 of
        // 8 normal images blocked".
        EXPECT_EQ(table->item(r, 2)->text(), QString::number(row.falsePositives / 8.0, 'f', 3));
        EXPECT_EQ(table->item(r, 3)->text(), QString::number(row.falseNegatives / 8.0, 'f', 3));
        EXPECT_EQ(table->item(r, 2)->toolTip(),
                  QStringLiteral("%1 of 8 normal images blocked").arg(row.falsePositives));
        EXPECT_EQ(table->item(r, 3)->toolTip(),
                  QStringLiteral("%1 of 8 spam images passed").arg(row.falseNegatives));
        EXPECT_EQ(curves[r]->name(), kDefaultLearners[r]);
        // From blocking nothing to blocking everything.
        const auto* curve = static_cast<QtCharts::QLineSeries*>(curves[r]);
        // The first and the last point are read below, and they differ, so the curve needs at
        // least two.
        ASSERT_GE(curve->count(), 2);
        EXPECT_EQ(curve->at(0), QPointF(0.0, 0.0));
        EXPECT_EQ(curve->at(curve->count() - 1), QPointF(1.0, 1.0));
    }

    // The operating point chosen in the dock applies to the next Cross Validation, whose
    // results take the dock's first page again.
    QComboBox* box = f.frame->MaxFalseBlockBox();
    EXPECT_TRUE(box->isEnabled());
    // findText gives -1 for a text the box does not have, which would clear the selection; the
    // next line makes sure the choice took effect.
    box->setCurrentIndex(box->findText(QStringLiteral("2 %")));
    ASSERT_EQ(box->currentText(), QStringLiteral("2 %"));
    RunAction(f.frame, "actionCrossValidation");
    EXPECT_TRUE(log.Has(QStringLiteral("at most 2 % of normal training images blocked")));
    EXPECT_EQ(f.frame->ResultsTabs()->currentWidget(), f.frame->ResultsPanel());
}

// Takes the trained classifier through a cancelled folder dialog, a folder with one broken file
// and a folder that does not exist. The script's answers are queued before the command starts, in
// the lists its dialogs draw from: which classifier first, then which folder.
TEST(MainFrame, ClassifiesAChosenFolderAndSaysWhatItFound) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    QAction* classify = Act(f.frame, "actionClassifyFolder");
    EXPECT_TRUE(InTestMenu(f.frame, QStringLiteral("Classify Folder...")));
    EXPECT_TRUE(classify->isEnabled()) << "a filter file needs no sample folder";
    f.OpenSampleFolder();
    EXPECT_TRUE(classify->isEnabled()) << "a filter file needs no training";
    RunAction(f.frame, "actionLoadSampleSet");
    RunAction(f.frame, "actionCreateTrainingSet");
    RunAction(f.frame, "actionExtractTrainFeature");
    RunAction(f.frame, "actionTrainClassifier");
    EXPECT_TRUE(classify->isEnabled());
    // The scores land in the sample folder the window works in, not in the folder being
    // classified.
    const fs::path scores = f.dir.path / "samples" / "FolderScores.csv";

    // A share chosen after training gives the next test its threshold; back to the default,
    // the learner's own threshold decides again.
    QComboBox* box = f.frame->MaxFalseBlockBox();
    box->setCurrentIndex(box->findText(QStringLiteral("2 %")));
    RunAction(f.frame, "actionTestAllSamples");
    EXPECT_TRUE(log.Has(QStringLiteral("at most 2 % of normal training images blocked")));
    EXPECT_TRUE(f.frame->Workbench().GetThreshold().has_value());
    // Index 0 is the default entry; after the next test the workbench holds no threshold at all,
    // where a share of 2 % had left one.
    box->setCurrentIndex(0);
    RunAction(f.frame, "actionTestAllSamples");
    EXPECT_FALSE(f.frame->Workbench().GetThreshold().has_value());

    f.script.choices = {0};                     // the trained classifier
    f.script.folders = QStringList{QString()};  // cancelled: nothing runs
    // The script answers the dialogs during trigger(), so the outcome of a cancel can be checked
    // at once, without waiting.
    classify->trigger();
    EXPECT_FALSE(f.frame->IsCommandRunning());
    EXPECT_FALSE(fs::exists(scores));

    const fs::path incoming = f.dir.path / "incoming";
    // Two images of each class, so 4 that can be read.
    MakeFolder(incoming, 2, "in");
    // An image by its name but not by its content. It counts among the images and as unreadable,
    // but not as spam or normal: 4 + 1 = 5.
    std::ofstream(incoming / "broken.jpg") << "not an image";
    // The second run needs its own answers, so both lists are filled again.
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString(incoming.string())};
    classify->trigger();
    EXPECT_TRUE(f.frame->IsCommandRunning());
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    const auto& summary = f.frame->Workbench().GetLastFolderSummary();
    EXPECT_EQ(summary.images, 5);
    EXPECT_EQ(summary.spam + summary.normal, 4);
    EXPECT_EQ(summary.unreadable, 1);
    // The split between spam and normal is taken from the summary, because the test fixes just
    // their sum of 4; the rest of the sentence is compared word for word.
    EXPECT_EQ(f.frame->statusBar()->currentMessage(),
              QStringLiteral("5 images: %1 spam, %2 normal, 1 not readable; scores in %3")
                  .arg(summary.spam)
                  .arg(summary.normal)
                  .arg(QString::fromStdString(scores.string())));
    EXPECT_TRUE(fs::exists(scores));
    EXPECT_TRUE(log.Has(QStringLiteral("Classified 5 images of ")));

    // A folder that cannot be read is said so.
    f.script.choices = {0};
    f.script.folders = QStringList{QString::fromStdString((f.dir.path / "gone").string())};
    RunAction(f.frame, "actionClassifyFolder");
    // The script has held no error up to here, so the single one must come from the missing
    // folder.
    ASSERT_EQ(f.script.errors.size(), 1);
    EXPECT_TRUE(f.script.errors[0].startsWith(QStringLiteral("Cannot classify the folder ")))
        << Text(f.script.errors);
}

// An exported filter classifies a folder the way the training that made it did, also once a
// new split has taken the trained classifier away; the trained stage stays as it was.
TEST(MainFrame, ClassifyFolderDecidesWithAFilterFile) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    // The steps must run in this order, as each one works on what the step before it left; Export
    // Filter then needs the trained classifier.
    for (const char* step : {"actionLoadSampleSet", "actionCreateTrainingSet",
                             "actionExtractTrainFeature", "actionTrainClassifier"})
        RunAction(f.frame, step);
    const fs::path incoming = f.dir.path / "incoming";
    MakeFolder(incoming, 3, "in");
    const QString folder = QString::fromStdString(incoming.string());
    const QString filter = QString::fromStdString((f.dir.path / "mine.zvf").string());
    f.script.saveFiles = QStringList{filter};
    RunAction(f.frame, "actionExportFilter");
    ASSERT_TRUE(fs::exists(filter.toStdString())) << Text(f.script.errors);

    // Copies the scores of the last run into a list of its own. The first run's scores have to
    // outlive the second run, which replaces the summary in the workbench. The order of the images
    // is kept, so two lists can be compared entry by entry.
    auto scores = [&] {
        std::vector<std::optional<double>> list;
        for (const auto& s : f.frame->Workbench().GetLastFolderSummary().scores)
            list.push_back(s.score);
        return list;
    };
    // Choice 0 decides with the trained classifier, choice 1 below with a filter file.
    f.script.choices = {0};
    f.script.folders = QStringList{folder};
    RunAction(f.frame, "actionClassifyFolder");
    const auto trained = scores();
    // Three images per class make 6, which also keeps the comparison below from passing on two
    // empty lists.
    ASSERT_EQ(trained.size(), 6u);

    f.script.choices = {1};  // a filter file, then cancelled: nothing runs
    f.script.openFiles = QStringList{QString()};
    Act(f.frame, "actionClassifyFolder")->trigger();
    EXPECT_FALSE(f.frame->IsCommandRunning());

    // A new training set discards the trained classifier; the disabled Test All Samples on the
    // next line proves it before the filter file is tried.
    RunAction(f.frame, "actionCreateTrainingSet");
    ASSERT_FALSE(Act(f.frame, "actionTestAllSamples")->isEnabled());
    // The count is taken before the run, so a question about which classifier to use would show as
    // one more.
    const int asked = f.script.questions.size();
    f.script.openFiles = QStringList{filter};  // untrained: straight to the filter file
    f.script.folders = QStringList{folder};
    RunAction(f.frame, "actionClassifyFolder");
    EXPECT_EQ(f.script.questions.size(), asked);
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    // The scores are compared as exact doubles, so writing the filter to its file and reading it
    // back may not change them in the slightest.
    EXPECT_EQ(scores(), trained);
    EXPECT_FALSE(Act(f.frame, "actionTestAllSamples")->isEnabled()) << "still untrained";
    EXPECT_TRUE(Act(f.frame, "actionClassifyFolder")->isEnabled());
}

// Teach Filter asks for the filter file, what the images are and where they are, and adds
// their prints to that file's memory, untrained as trained; a cancel at any question runs
// nothing.
TEST(MainFrame, TeachFilterAddsImagesToAFilterFilesMemory) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    f.OpenSampleFolder();
    for (const char* step : {"actionLoadSampleSet", "actionCreateTrainingSet",
                             "actionExtractTrainFeature", "actionTrainClassifier"})
        RunAction(f.frame, step);
    const QString filter = QString::fromStdString((f.dir.path / "mine.zvf").string());
    f.script.saveFiles = QStringList{filter};
    RunAction(f.frame, "actionExportFilter");
    const fs::path incoming = f.dir.path / "incoming";
    // MakeFolder hands back the path of an image in the new folder, which is taught by itself
    // further down.
    const fs::path image = MakeFolder(incoming, 2, "in");
    RunAction(f.frame, "actionCreateTrainingSet");  // untrained again
    ASSERT_TRUE(Act(f.frame, "actionTeachFilter")->isEnabled());

    // A choice of -1 is a cancel. The first list cancels at what the images are; the second
    // answers spam there and cancels at whether they come from a file or a folder.
    for (const QList<int>& cancelled : {QList<int>{-1}, QList<int>{0, -1}}) {
        f.script.openFiles = QStringList{filter};
        f.script.choices = cancelled;
        Act(f.frame, "actionTeachFilter")->trigger();
        EXPECT_FALSE(f.frame->IsCommandRunning());
    }
    // The size to compare with after teaching, which has to make the file grow.
    const auto before = fs::file_size(filter.toStdString());
    // The open dialog comes up twice in this round, first for the filter file and then for the
    // image, so the answers stand in that order.
    f.script.openFiles = QStringList{filter, QString::fromStdString(image.string())};
    f.script.choices = {0, 0};  // spam, an image file
    RunAction(f.frame, "actionTeachFilter");
    f.script.openFiles = QStringList{filter};
    f.script.choices = {1, 1};  // normal, a folder
    // A folder comes from the folder dialog, so the open dialog is needed just for the filter file
    // in this round.
    f.script.folders = QStringList{QString::fromStdString(incoming.string())};
    RunAction(f.frame, "actionTeachFilter");
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    EXPECT_GT(fs::file_size(filter.toStdString()), before);
    EXPECT_TRUE(log.Has(QStringLiteral("Taught the filter 4 normal images of")));
    // The two rounds add up: one image taught as spam, then 2 + 2 from the folder as normal. The
    // first image lies in that folder too, and it still counts on both sides.
    EXPECT_TRUE(log.Has(QStringLiteral("its memory holds 1 spam and 4 normal images")));
}

namespace {

// The Classifier menu's entries in order. The first six are those of the default comparison; the
// last two also read the text in the images and depend on language data being installed.
const QStringList kMenuLearners = {"trees",        "trees-sum",  "boost",           "svm",
                                   "boost+layout", "svm+layout", "svm+layout+text",
                                   "boost+layout+text"};

// Found by object name, so a change of the visible title does not matter here. The result is null
// if the window has no such menu.
QMenu* LearnerMenu(CMainFrame* frame) {
    return frame->findChild<QMenu*>(QStringLiteral("learnerMenu"));
}

// The object name is the prefix plus the learner's name as it stands, plus signs included, as in
// actionLearner_svm+layout. The string behind qPrintable lives until the end of this statement,
// long enough for the lookup.
QAction* LearnerItem(CMainFrame* frame, const QString& name) {
    return Act(frame, qPrintable(QStringLiteral("actionLearner_") + name));
}

// Picks a learner as the menu does and waits for the choice to be made.
void ChooseLearner(CMainFrame* frame, const QString& name) {
    // A disabled action ignores trigger(), and the test would go on with the old learner, hence
    // the check. A failed ASSERT leaves just this function, not the calling test, so a caller that
    // depends on the choice has to check it again.
    QAction* item = LearnerItem(frame, name);
    ASSERT_TRUE(item->isEnabled()) << name.toStdString();
    item->trigger();
    ASSERT_TRUE(WaitUntilIdle(frame));
}

}  // namespace

// Walks the choice of learner through its effects: the menu's check marks, the learner held by the
// workbench, the next training, and a test that has to train first because the learner changed
// after the last training.
TEST(MainFrame, TheClassifierMenuChoosesTheLearnerOfTheNextTraining) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    LogLines log(f.frame);
    QMenu* menu = LearnerMenu(f.frame);
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) items.append(action->text());
    // The whole list is compared, so an extra entry, a separator or another order fails too.
    EXPECT_EQ(items, kMenuLearners);
    EXPECT_TRUE(LearnerItem(f.frame, "trees")->isChecked());
    EXPECT_TRUE(LearnerItem(f.frame, "svm")->statusTip().contains("support vector machine"));

    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    RunAction(f.frame, "actionCreateTrainingSet");
    RunAction(f.frame, "actionExtractTrainFeature");
    ChooseLearner(f.frame, "boost");
    EXPECT_EQ(f.frame->Workbench().GetLearner().strName, "boost");
    EXPECT_TRUE(LearnerItem(f.frame, "boost")->isChecked());
    EXPECT_FALSE(LearnerItem(f.frame, "trees")->isChecked());
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().startsWith("Classifier boost: "))
        << f.frame->statusBar()->currentMessage().toStdString();

    // Started without waiting, to see the learner entries disabled during the training.
    Act(f.frame, "actionTrainClassifier")->trigger();
    EXPECT_FALSE(LearnerItem(f.frame, "svm")->isEnabled()) << "the command reads the choice";
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(LearnerItem(f.frame, "svm")->isEnabled());
    EXPECT_TRUE(log.Has("Learner boost, threshold default, model Learner_boost.xml"));

    // Chosen after training, the learner is trained before the next test decides with it;
    // otherwise it would call every image normal.
    ChooseLearner(f.frame, "svm");
    // The log is emptied first, so that a line from an earlier training cannot satisfy the check
    // below.
    log.lines.clear();
    RunAction(f.frame, "actionTestAllSamples");
    EXPECT_TRUE(log.Has("Learner svm, threshold default")) << Text(log.lines);
    ChooseLearner(f.frame, "trees");
    log.lines.clear();
    RunAction(f.frame, "actionTestAllSamples");
    EXPECT_FALSE(log.Has("Learner ")) << "the trees decide as always";
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
}

// The chosen learner joins the six of the comparison; this one reads the images' text first.
TEST(MainFrame, CompareClassifiersAddsTheChosenLearner) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    // The menu is not really opened here, so its signal is sent by hand to start what opening it
    // does.
    emit LearnerMenu(f.frame)->aboutToShow();
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    ChooseLearner(f.frame, "svm+layout+text");
    // Checked again here because a failure inside ChooseLearner would not end this test.
    ASSERT_EQ(f.frame->Workbench().GetLearner().strName, "svm+layout+text")
        << Text(f.script.errors);
    RunAction(f.frame, "actionCompareClassifiers");
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    const CComparison& comparison = f.frame->Workbench().GetLastComparison();
    // The six defaults plus the chosen one; the checks below expect it in the last row, after the
    // six in their usual order.
    ASSERT_EQ(comparison.rows.size(), 7u);
    QTableWidget* table = f.frame->ComparisonPanel()->Table();
    ASSERT_EQ(table->rowCount(), 7);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(table->item(r, 0)->text(), kDefaultLearners[r]);
    EXPECT_EQ(table->item(6, 0)->text(), QStringLiteral("svm+layout+text"));
    EXPECT_EQ(f.frame->ComparisonPanel()->Chart()->series().size(), 7);
    // Reading the images' text leaves a cache folder in the sample folder.
    EXPECT_TRUE(fs::is_directory(f.dir.path / "samples" / "OcrCache"));

    // One of the six is not added twice.
    ChooseLearner(f.frame, "svm");
    RunAction(f.frame, "actionCompareClassifiers");
    EXPECT_EQ(f.frame->Workbench().GetLastComparison().rows.size(), 6u);

    // A click on a row chooses that learner, as its menu entry does.
    table = f.frame->ComparisonPanel()->Table();
    // Read from the table rather than written out, so the test follows whatever row 4 holds.
    const QString picked = table->item(4, 0)->text();
    // The learner in use is svm, so a click on its own row would prove nothing.
    ASSERT_NE(picked, QStringLiteral("svm"));
    // The click goes to the third column, which shows that the row counts and not just its name.
    // visualItemRect is in viewport coordinates, so the viewport must receive the click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(4, 2)).center());
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_EQ(QString::fromStdString(f.frame->Workbench().GetLearner().strName), picked);
    EXPECT_TRUE(LearnerItem(f.frame, picked)->isChecked());
    EXPECT_FALSE(LearnerItem(f.frame, "svm")->isChecked());
}

// Both text learners must be disabled and name the package that is needed, while the others stay
// available. The inner block ends the window before noData is destroyed, so the language data
// stays hidden for as long as the window exists.
TEST(MainFrame, WithoutLanguageDataTheTextLearnersNameThePackage) {
    const NoLanguageData noData;
    {
        AppFixture f;
        ASSERT_TRUE(f.Start());
        emit LearnerMenu(f.frame)->aboutToShow();  // opens at once; the answer comes later
        for (const char* name : {"svm+layout+text", "boost+layout+text"}) {
            QAction* item = LearnerItem(f.frame, name);
            EXPECT_TRUE(WaitFor([&] { return !item->isEnabled(); })) << name;
            EXPECT_TRUE(item->toolTip().contains("tesseract-ocr-eng")) << item->toolTip().toStdString();
            EXPECT_TRUE(item->statusTip().contains("tesseract-ocr-eng"));
        }
        f.OpenSampleFolder();
        RunAction(f.frame, "actionLoadSampleSet");
        // Finishing a command enables the learner entries again, and that must not bring back one
        // whose language data is absent.
        EXPECT_FALSE(LearnerItem(f.frame, "svm+layout+text")->isEnabled()) << "after a command";
        EXPECT_TRUE(LearnerItem(f.frame, "svm+layout")->isEnabled());
        EXPECT_TRUE(LearnerItem(f.frame, "trees")->isChecked());
    }
}

// Compare counts trainings, and stopping it says so.
TEST(MainFrame, StoppingACompareSpeaksOfTrainings) {
    AppFixture f;
    ASSERT_TRUE(f.Start());
    f.OpenSampleFolder();
    RunAction(f.frame, "actionLoadSampleSet");
    LogLines log(f.frame);
    ProgressGate gate;
    // Holds the command at its first progress step, so that the cancel arrives while it is
    // certainly running.
    gate.Install(f.frame, 1);
    Act(f.frame, "actionCompareClassifiers")->trigger();
    ASSERT_TRUE(WaitFor([&] { return gate.reached.load(); }));
    // Lets the window handle the progress already reported before the cancel puts its own message
    // in the status bar.
    QCoreApplication::processEvents();
    Act(f.frame, "actionCancelCommand")->trigger();
    EXPECT_EQ(f.frame->statusBar()->currentMessage(),
              QStringLiteral("Stopping at the next training..."));
    // The command notices the cancel once it is let go; if the gate stayed shut, the wait below
    // could not succeed.
    gate.Open();
    ASSERT_TRUE(WaitUntilIdle(f.frame));
    EXPECT_TRUE(f.script.errors.isEmpty()) << Text(f.script.errors);
    EXPECT_TRUE(WaitFor([&] { return log.Has("Compare Classifiers stopped after "); }));
    EXPECT_EQ(f.frame->statusBar()->currentMessage(), QStringLiteral("Stopped; the log says where."));
}
