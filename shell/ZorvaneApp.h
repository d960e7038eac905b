#pragma once
#include <QObject>
#include <QStringList>
#include <memory>

#include "UserPrompts.h"
#include "outputlog/OutputLog.h"
#include "sampleset/ZorvDoc.h"

class CMainFrame;

// The application: one document and one frame for the whole run (File New and File Open reuse
// them), the command line, the recent-file list and the About box.
class CZorvaneApp : public QObject {
    Q_OBJECT
  public:
    explicit CZorvaneApp(CUserPrompts prompts = CUserPrompts::Interactive());
    ~CZorvaneApp() override;

    // Parses the arguments (program name first), creates the frame and opens a document named
    // there. False ends the program with exitCode (after --help or --version, or a failure).
    bool InitInstance(const QStringList& arguments, int& exitCode);
    // Shows the frame maximized, as at start-up.
    void ShowMainWindow();

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CZorvDoc& Document() { return m_doc; }
    QStringList RecentFiles() const;

    // Opens a document into the one document; a message box tells why when it cannot.
    bool OpenDocumentFile(const QString& path);
    void OnFileNew();
    void OnFileOpen();
    // File > Import Mail...: imports, then opens the sample folder's document.
    void OnImportMail();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnAppAbout();
    // Asks whether to save a modified document; false when the user cancels or saving fails.
    bool SaveModified();

  private:
    bool DoSave(const QString& path);
    void AddToRecentFileList(const QString& path);
    void AfterDocumentChange();

    CUserPrompts m_prompts;
    CZorvDoc m_doc;
    COutputLog m_log;
    std::unique_ptr<CMainFrame> m_pFrame;
};
