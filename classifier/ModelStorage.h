#pragma once
#include <functional>
#include <opencv2/core.hpp>
#include <string>

// Learner model files in OpenCV's YAML storage, shared by the learners that keep their own.

// Writes what `write` puts into a storage held in memory, then replaces the file whole, so a
// failed write leaves the earlier model as it was.
bool WriteModelStorage(const std::string& path, const std::function<void(cv::FileStorage&)>& write,
                       std::string& error);
// Opens a model file for reading. Only a regular file is opened: OpenCV would print its own
// complaint about a missing one, and a FIFO in its place would wait for a writer.
bool OpenModelStorage(const std::string& path, cv::FileStorage& storage, std::string& error);
// Writes `model` as the map `key` within the storage's current map.
void WriteModelMap(cv::FileStorage& storage, const std::string& key, const cv::Algorithm& model);
