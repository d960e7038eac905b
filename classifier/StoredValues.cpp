/*
 * Checks the type and size of stored values by looking at the nodes only, without reading a
 * matrix.
 */
#include "classifier/StoredValues.h"

int StoredCount(const cv::FileNode& node) {
    if (!node.isInt()) return -1;
    const int value = static_cast<int>(node);
    return value < 0 ? -1 : value;
}

bool IsStoredMatrix(const cv::FileNode& node, int rows, int cols, const char* type) {
    // A missing or non-integer count comes back as -1 and so fails against any real size.
    if (!node.isMap() || StoredCount(node["rows"]) != rows || StoredCount(node["cols"]) != cols)
        return false;
    const cv::FileNode dt = node["dt"], data = node["data"];
    return dt.isString() && dt.string() == type && data.isSeq() &&
           data.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}
