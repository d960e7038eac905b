/*
 * Gives the boosting tests a temporary folder, hand-written model files and feature rows. A test
 * can choose a probability, turn it into a score with ScoreForPositive, write a model that yields
 * that score for any input, and get the expected pair from PairOfScore.
 */
#include "BoostTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "classifier/ScoreToProbabilities.h"

void CTempFolderTest::SetUp() {
    m_temp = std::make_unique<TempDir>();
    m_folder = m_temp->path;
    m_workFolder = std::make_unique<zv::CWorkFolder>(m_folder);
}

void CTempFolderTest::TearDown() {
    // The reverse of SetUp's order: the work folder object goes before the directory it was built
    // on is deleted.
    m_workFolder.reset();
    m_temp.reset();
}

std::set<int> CTempFolderTest::NodeFiles(const std::string& prefix) const {
    const std::string head = prefix + "_BoostNode";
    const std::string tail = ".xml";
    std::set<int> nodes;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        // The size test demands at least one character between head and tail, so
        // "Color_BoostNode.xml" is passed over. "Color_BoostNode12.xml" has 21 characters, 15 of
        // head and 4 of tail, which leaves "12".
        if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
            !name.ends_with(tail))
            continue;
        const std::string digits =
            name.substr(head.size(), name.size() - head.size() - tail.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos)
            nodes.insert(std::stoi(digits));
    }
    return nodes;
}

int CTempFolderTest::Entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++count;
    return count;
}

std::string ConstantModelText(double score, int dim) {
    std::string types;
    for (int i = 0; i < dim; ++i) types += "0 ";
    char value[64];
    // Seventeen significant digits bring a double back unchanged when the text is read.
    std::snprintf(value, sizeof value, "%.17g", score);
    const std::string count = std::to_string(dim);
    // With dim 64 the file declares 65 variables: 64 ordered inputs, type 0, and the categorical
    // response, type 1. The only tree is one node without a split, so its value is the whole sum.
    return "<?xml version=\"1.0\"?>\n<opencv_storage>\n<opencv_ml_boost>\n"
           "<format>3</format><is_classifier>1</is_classifier>\n"
           "<var_all>" +
           std::to_string(dim + 1) + "</var_all><var_count>" + count +
           "</var_count>\n<ord_var_count>" + count +
           "</ord_var_count><cat_var_count>1</cat_var_count>\n"
           "<training_params><boosting_type>GentleAdaboost</boosting_type></training_params>\n"
           "<global_var_idx>1</global_var_idx>\n<var_type>" +
           types +
           "1</var_type>\n<class_labels>-1 1</class_labels>\n<ntrees>1</ntrees>\n"
           "<trees><_><nodes><_><depth>0</depth><value>" +
           value + "</value></_></nodes></_></trees>\n</opencv_ml_boost>\n</opencv_storage>\n";
}

void ReplaceFile(const std::string& fileName, const std::string& text) {
    const std::string tempName = fileName + ".new";
    // The unnamed stream closes at the end of this statement, so the text is complete before the
    // rename.
    std::ofstream(tempName, std::ios::binary) << text;
    std::filesystem::rename(tempName, fileName);
}

double ScoreForPositive(double p) {
    // Needs p strictly between 0 and 1; 0.5 gives 0 and 0.9 gives about 1.0986.
    return 0.5 * std::log(p / (1.0 - p));
}

ProbabilityPair PairOfScore(double score) {
    ProbabilityPair pair;
    ScoreToProbabilities(static_cast<float>(score), pair.positive, pair.negative);
    return pair;
}

void CSampleRows::AddCluster(int label, int count, float center, float spread, std::mt19937& rng) {
    std::uniform_real_distribution<float> offset(-spread, spread);
    for (int i = 0; i < count; ++i) {
        std::vector<float> row(kDim);
        for (float& value : row) value = center + offset(rng);
        m_values.push_back(std::move(row));
        m_labels.push_back(label);
    }
}

void CSampleRows::AddCopies(const std::vector<int>& labels, float value) {
    for (const int label : labels) {
        m_values.emplace_back(kDim, value);
        m_labels.push_back(label);
    }
}

const float* const* CSampleRows::Rows() {
    // Rebuilt on each call to include rows added since. The array belongs to this object, and a
    // later call may move it.
    m_rows.clear();
    for (const auto& row : m_values) m_rows.push_back(row.data());
    return m_rows.data();
}
