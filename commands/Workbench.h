#pragma once
#include <string>

#include "StageFlags.h"
#include "report/EvaluationRecord.h"

class CZorvDoc;
class COutputLog;
class ISampleListSink;
class IHistogramWindow;

// Every workbench command, written once against the document, the log and the stage flags.
// The window's handlers and the command line are thin callers. A command that its stage does
// not enable is not carried out and returns false.
class CWorkbench {
  public:
    CWorkbench(CZorvDoc& doc, COutputLog& log);

    void SetListSink(ISampleListSink* lists) { m_pLists = lists; }
    void SetHistogramWindow(IHistogramWindow* window) { m_pHistogramWindow = window; }

    // Refreshes the document-opened flag, then applies the stage rules.
    bool IsEnabled(Command command);
    const CStageFlags& GetFlags() const { return m_flags; }

    // Open Sample Set with the file the user chose: its folder and "*" + its extension become
    // folder and pattern, and the folder becomes the current directory.
    bool OpenSampleSet(const std::string& chosenFile);
    // The same with an explicit folder and pattern; the current directory is left alone.
    bool ChooseSampleFolder(const std::string& folder, const std::string& pattern);

    bool NewDocument();
    bool OpenDocument(const std::string& path, std::string& error);
    bool SaveDocument(const std::string& path, std::string& error);

    bool LoadSampleSet();
    bool CreateTrainingSet();
    bool ExtractTrainFeature();
    bool ExtractFeature();
    bool TrainClassifier();
    // Test A Sample on an image file; false (and nothing logged) when it cannot be decoded.
    bool TestSample(const std::string& path);
    bool TestAllSamples();
    bool CrossValidation();

    // What the last Test All Samples or Cross Validation saw of every tested sample.
    const CEvaluationRecord& GetLastEvaluation() const { return m_lastEvaluation; }

  private:
    void Log(const std::string& text, bool bNewLine = true);
    void LoadFromFolder();
    void ReportDocument();
    void FillTrainingList();
    void FillErrorList();

    CZorvDoc& m_doc;
    COutputLog& m_log;
    ISampleListSink* m_pLists = nullptr;
    IHistogramWindow* m_pHistogramWindow = nullptr;
    CStageFlags m_flags;
    CEvaluationRecord m_lastEvaluation;
};
