#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classifier/BoostingTree.h"
#include "platform/WorkFolder.h"
#include "tests/TempDir.h"

// Every test works in a fresh temporary folder, the work folder of its trees (Use).
class CTempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the tree write and read its node files in the test's folder.
    void Use(CBoostingTree& tree) const { tree.m_pWorkFolder = m_workFolder.get(); }
    // The path of a file in the test's folder.
    std::string Here(const std::string& name) const { return (m_folder / name).string(); }
    // Node numbers of the "<prefix>_BoostNode<n>.xml" files in the test's folder.
    std::set<int> NodeFiles(const std::string& prefix) const;
    // Number of entries of any kind in the test's folder.
    int Entries() const;

    std::filesystem::path m_folder;
    std::unique_ptr<zv::CWorkFolder> m_workFolder;

  private:
    std::unique_ptr<TempDir> m_temp;
};

// Text of a model file whose every input of `dim` values sums to `score`: one weak classifier
// that is a single leaf.
std::string ConstantModelText(double score, int dim = 64);

// Writes `text` to a new file and renames it over `fileName`, so the file gets a new inode.
void ReplaceFile(const std::string& fileName, const std::string& text);

// The score whose positive probability is p: s = ln(p / (1 - p)) / 2.
double ScoreForPositive(double p);

struct ProbabilityPair {
    float positive = 0.0f;
    float negative = 0.0f;
};

// The pair that a node with this sum of weak responses gives.
ProbabilityPair PairOfScore(double score);

// Feature rows of 64 floats with their labels, in the layout that Train takes.
class CSampleRows {
  public:
    static constexpr int kDim = 64;

    // `count` rows with the label, each value drawn from center ± spread.
    void AddCluster(int label, int count, float center, float spread, std::mt19937& rng);
    // One identical row per label: no model can tell these samples apart.
    void AddCopies(const std::vector<int>& labels, float value);

    int Count() const { return static_cast<int>(m_labels.size()); }
    const int* Labels() const { return m_labels.data(); }
    const float* const* Rows();
    const std::vector<float>& Row(int i) const { return m_values[static_cast<std::size_t>(i)]; }

  private:
    std::vector<std::vector<float>> m_values;
    std::vector<int> m_labels;
    std::vector<const float*> m_rows;
};
