#pragma once
#include <opencv2/ml.hpp>

#include "classifier/Learner.h"

// One Gentle AdaBoost model over the whole row, with the settings of a tree node.
class CBoostLearner : public CLearner {
  public:
    bool Train(int count, int dim, const float* const* rows, const int* labels) override;
    // Ranks by the sum of weak responses; spam when it is above 0.
    LearnerVerdict Score(int dim, const float* row) const override;
    bool Save(const std::string& path, std::string& error) const override;
    bool Load(const std::string& path, std::string& error) override;
    bool Write(cv::FileStorage& storage, std::string& error) const override;
    bool Read(const cv::FileNode& node, int dim, std::string& error) override;

  private:
    cv::Ptr<cv::ml::Boost> m_model;
};
