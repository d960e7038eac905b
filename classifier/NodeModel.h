#pragma once
#include <opencv2/ml.hpp>
#include <string>

// One tree node's Gentle AdaBoost model. OpenCV reports its failures by exceptions; these
// functions turn them into empty results so that a node simply has no model.

// Trains a model on `count` rows of `dim` floats. The response of a row is +1 when its label is
// above 0 and -1 otherwise. Returns null when OpenCV cannot train, and when every response is the
// same: OpenCV then builds a model whose sums contradict its own class.
cv::Ptr<cv::ml::Boost> TrainNodeModel(int count, int dim, const int* labels,
                                      const float* const* rows);

// The text of the model's file, as OpenCV would save it.
std::string NodeModelText(const cv::ml::Boost& model);

// Writes the model to `fileName`, replacing any file of that name in one step. Returns false
// with the system's reason when no complete new file could be written; an older file of that
// name is then left as it was.
bool SaveNodeModel(const cv::ml::Boost& model, const std::string& fileName, std::string& error);

// Parses the text of a model file; null when it holds no usable model.
cv::Ptr<cv::ml::Boost> ParseNodeModel(const std::string& text);

// Reads a model from a map of an open storage; null when it holds no usable model, or one
// that is not shaped as TrainNodeModel makes them (the storage may come from outside).
cv::Ptr<cv::ml::Boost> ReadNodeModel(const cv::FileNode& node);

// The model's class for the `dim` features (+1 or -1) and the sum of its weak responses.
// Returns false when the model rejects the sample (for instance another dimension).
bool EvaluateNodeModel(const cv::ml::Boost& model, int dim, const float* features,
                       float& predictedClass, float& score);
