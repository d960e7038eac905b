#pragma once
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "platform/LoaderOptions.h"
#include "sampleset/CategoryNames.h"

struct CEvaluationRecord;
struct CEvaluatedSample;
struct CComparison;

// Supplies the image of a misclassified sample for its thumbnail; empty when it cannot.
using ImageSource = std::function<cv::Mat(const CEvaluatedSample&)>;

// Decodes the sample's file with the loader's default settings.
cv::Mat LoadSampleImage(const CEvaluatedSample& sample);
// Decodes the sample's file with a run's loader settings.
ImageSource SampleImageLoader(const zv::LoaderOptions& options);

// Misclassified images shown as thumbnails at most; the rest are listed by name only.
constexpr int kMaxThumbnails = 200;

// One self-contained HTML page: confusion matrices overall and per feature, per-fold rates of
// a cross-validation, category rates, ROC curves as inline SVG, and the misclassified images
// as embedded JPEG thumbnails. Nothing refers to a file or address outside the page.
// A comparison, when given, adds its table and curves (and stands alone when no evaluation
// has run).
// The category table names the categories that `names` names.
std::string RenderHtmlReport(const CEvaluationRecord& record,
                             const ImageSource& images = LoadSampleImage,
                             const CComparison* comparison = nullptr,
                             const CategoryNames& names = {});
