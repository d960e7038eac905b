#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sampleset/CategoryNames.h"
#include "tests/TempDir.h"

namespace fs = std::filesystem;

// What a hand-edited or foreign categories.csv may hold: good lines are read, the rest passed
// over, and a name is kept on one line without the separator.
TEST(CategoryNames, ParsesGoodLinesAndPassesOverTheRest) {
    const CategoryNames names = ParseCategoryNames(
        "1,stocks\r\n"
        " 2 , cheap meds \n"
        "7,seven\n"
        "0,zero\n"
        "x,letters\n"
        "3\n"
        "4,\n"
        "5,a\x01" "b,c\n"
        "6,first\n"
        "6,second");
    EXPECT_EQ(names.Name(1), "stocks");
    EXPECT_EQ(names.Name(2), "cheap meds");
    EXPECT_EQ(names.Name(3), "category 3");
    EXPECT_EQ(names.Name(4), "category 4") << "an empty name is no name";
    EXPECT_EQ(names.Name(5), "a b c");
    EXPECT_EQ(names.Name(6), "second") << "the last line of a digit counts";
    EXPECT_EQ(names.Name(7), "category 7");
    EXPECT_EQ(CleanCategoryName(std::string(60, 'x')).size(), 40u);
    // Never cut inside a UTF-8 sequence.
    EXPECT_EQ(CleanCategoryName(std::string(39, 'x') + "\xc3\xa9"), std::string(39, 'x'));
}

TEST(CategoryNames, AFolderWithoutTheFileHasNumberedCategoriesAndAWrittenOneReadsBack) {
    TempDir dir;
    const CategoryNames none = ReadCategoryNames(dir.path.string());
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(none.Name(c), "category " + std::to_string(c));
    EXPECT_EQ(ReadCategoryNames((dir.path / "absent").string()).Name(1), "category 1");

    CategoryNames names;
    names.Set(2, "pharmacy");
    names.Set(5, "loans, fast");
    std::string error;
    ASSERT_TRUE(WriteCategoryNames(dir.path.string(), names, error)) << error;
    std::ifstream in(dir.path / "categories.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "2,pharmacy\n5,loans  fast\n");
    const CategoryNames read = ReadCategoryNames(dir.path.string());
    EXPECT_EQ(read.names, names.names);

    // Something else under that name is not read, whatever it is.
    TempDir other;
    fs::create_directory(other.path / "categories.csv");
    EXPECT_EQ(ReadCategoryNames(other.path.string()).Name(1), "category 1");
    TempDir big;
    std::ofstream(big.path / "categories.csv") << "1,big\n" << std::string(70000, '#');
    EXPECT_EQ(ReadCategoryNames(big.path.string()).Name(1), "category 1");
}
