#pragma once
#include <opencv2/ml.hpp>

#include "classifier/Learner.h"

// An RBF support vector machine on the standardised square roots of the row's values. C and
// gamma are chosen by cross-validation on (at most a few hundred rows of) the training data,
// with a fixed seed, then the machine is trained on every training row.
class CSvmLearner : public CLearner {
  public:
    bool Train(int count, int dim, const float* const* rows, const int* labels) override;
    // Ranks by the decision function, oriented so that spam is above 0.
    LearnerVerdict Score(int dim, const float* row) const override;
    bool Save(const std::string& path, std::string& error) const override;
    bool Load(const std::string& path, std::string& error) override;
    bool Write(cv::FileStorage& storage, std::string& error) const override;
    bool Read(const cv::FileNode& node, int dim, std::string& error) override;

  private:
    cv::Mat Standardise(int count, int dim, const float* const* rows) const;

    cv::Ptr<cv::ml::SVM> m_model;
    cv::Mat m_mean;   // 1 x dim, of the square roots
    cv::Mat m_scale;  // 1 x dim, 1 / standard deviation
    float m_fSign = 1.0f;
};
