#pragma once

// Spam / normal against blocked / passed: what every evaluation counts, one tested image at a
// time. Unlabelled images are tested but belong to neither class; they count as correct, as in
// the log's accuracy.
struct ConfusionMatrix {
    int spamBlocked = 0;
    int spamPassed = 0;     // missed spam: false negatives
    int normalBlocked = 0;  // wrong blocks: false positives
    int normalPassed = 0;
    int unlabelled = 0;

    // One tested image: its label (1 spam, -1 normal, 0 none) and whether it was called spam.
    void Add(int label, bool bSpam) {
        if (label == 0)
            ++unlabelled;
        else if (label > 0)
            ++(bSpam ? spamBlocked : spamPassed);
        else
            ++(bSpam ? normalBlocked : normalPassed);
    }

    int Spam() const { return spamBlocked + spamPassed; }
    int Normal() const { return normalBlocked + normalPassed; }
    int Tested() const { return Spam() + Normal() + unlabelled; }
    int Correct() const { return spamBlocked + normalPassed + unlabelled; }
};
