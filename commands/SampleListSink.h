#pragma once

class CSampleSet;

// Where the commands show sample lists: the window's panes, or nothing on the command line.
class ISampleListSink {
  public:
    virtual ~ISampleListSink() = default;
    // All samples (left pane).
    virtual void FillSampleList(CSampleSet& set) = 0;
    // The training set (upper right pane).
    virtual void FillTrainingList(CSampleSet& set) = 0;
    // The error set of the last test run (upper right pane).
    virtual void FillErrorList(CSampleSet& set) = 0;
};
