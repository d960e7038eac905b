// Fuzzes the filter file reader: no bytes may end the process or make it allocate past the
// file's own size, a refusal always says why, and a learner that was read answers a row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/LearnerName.h"
#include "classifier/TreesLearner.h"
#include "filter/FilterFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Rows longer than any learner's are not scored: the reader has accepted the model already.
constexpr int kMaxScoredDim = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CTreesLearner::Trees trees;
    // Any learner the name gives, with the row length the file states: more than a real run
    // lets through, which checks the learner against its own contents.
    const FilterLearnerMaker make = [&](const FilterContents& read,
                                        std::string& reason) -> std::unique_ptr<CLearner> {
        const auto spec = ParseLearnerName(read.learner, {"layout", kTextKind}, reason);
        if (!spec) return nullptr;
        auto learner = MakeLearner(*spec, {&trees, 1});
        if (!learner) reason = "no learner";
        return learner;
    };
    FilterContents contents;
    std::string error;
    const std::unique_ptr<CLearner> learner = ReadFilterBytes(bytes, contents, make, error);
    if (!learner) {
        Check(!error.empty());
        return 0;
    }
    if (contents.dim < 1 || contents.dim > kMaxScoredDim) return 0;
    for (const float value : {0.0f, 1.0f}) {
        const std::vector<float> row(static_cast<std::size_t>(contents.dim), value);
        learner->Score(contents.dim, row.data());
    }
    return 0;
}
