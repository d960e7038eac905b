#pragma once
#include <optional>
#include <string>
#include <vector>

// The learner whose decisions an evaluation holds, and how its threshold was chosen.
struct CDecidingLearner {
    std::string name;             // as named; empty: the trees by their rule
    std::optional<double> share;  // the share of normal training images it may block
    // The threshold of each training the evaluation decided with (one per fold); empty: the
    // learner's own rule.
    std::vector<double> thresholds;

    // The learner's name: "trees" for the default.
    std::string Name() const;
    // The trees by their rule, as the workbench decides unless told otherwise.
    bool IsTreesRule() const;
    // How it decides, in a few words: "blocks at most 1 % of training normal images: score >
    // 6.20", "its own rule (score > 0)".
    std::string RuleText() const;
};
