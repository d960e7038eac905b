/*
 * Writes and opens learner model files through OpenCV's storage, turning its exceptions on writing
 * and its failed opens into a false result with a reason.
 */
#include "classifier/ModelStorage.h"

#include <filesystem>

#include "platform/FileReplace.h"

bool WriteModelStorage(const std::string& path, const std::function<void(cv::FileStorage&)>& write,
                       std::string& error) {
    std::string text;
    try {
        cv::FileStorage storage(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        write(storage);
        // The text is complete only once the storage is released; an OpenCV error up to here
        // returns before the file is touched.
        text = storage.releaseAndGetString();
    } catch (const cv::Exception& e) {
        error = e.err;
        return false;
    }
    return zv::ReplaceFileContents(path, text, error);
}

bool OpenModelStorage(const std::string& path, cv::FileStorage& storage, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || !storage.open(path, cv::FileStorage::READ) ||
        !storage.isOpened()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

void WriteModelMap(cv::FileStorage& storage, const std::string& key, const cv::Algorithm& model) {
    // The model's write() adds only its own fields, so the map around them is opened and closed
    // here.
    storage << key << "{";
    model.write(storage);
    storage << "}";
}
