/*
 * Checks the text form of single feature values and of whole records. Numbers are expected with
 * four decimals and a signed exponent of three digits, so 0.25 reads 2.5000e-001. The record tests
 * hand a captureless lambda to a helper, which lets it write to a temporary file and returns the
 * bytes, so spaces and line ends are compared too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "features/FeatureRecord.h"

namespace {

TEST(FeatureRecordTest, ValuesHaveThreeDigitSignedExponents) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0000e+000"},    {0.25, "2.5000e-001"},     {1.0, "1.0000e+000"},
        {1e-5, "1.0000e-005"},   {0.123456, "1.2346e-001"}, {123456.0, "1.2346e+005"},
        {1e-300, "1.0000e-300"}, {-0.25, "-2.5000e-001"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFeatureValue(c.value), c.text) << c.value;
}

std::string Written(void (*write)(std::FILE*)) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    write(file);
    // The position after writing is the byte count, so it sizes the buffer. C also requires a
    // repositioning such as the rewind between writing to a stream and reading from it.
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

TEST(FeatureRecordTest, RecordLines) {
    EXPECT_EQ(Written([](std::FILE* f) {
                  const double values[] = {0.25, 0.0};
                  WriteFeatureRecord(f, 5, 3, values, 2);
              }),
              "   5  3\n2.5000e-001  0.0000e+000  \n");
    EXPECT_EQ(Written([](std::FILE* f) {
                  const double values[] = {1.0};
                  WriteFeatureRecord(f, 1234, -1, values, 1);
              }),
              "1234 -1\n1.0000e+000  \n");
    EXPECT_EQ(Written([](std::FILE* f) {
                  // The cast gives the null a type, since double and float arrays are both
                  // accepted. With a count of 0 the value line is still written, but empty, and
                  // 12345 outgrows its four columns without being cut.
                  WriteFeatureRecord(f, 12345, 0, static_cast<const double*>(nullptr), 0);
              }),
              "12345  0\n\n");
}

// Floats are printed as the doubles they widen to.
TEST(FeatureRecordTest, FloatRecordsWidenToDouble) {
    EXPECT_EQ(Written([](std::FILE* f) {
                  const float values[] = {0.1f, 0.5f};
                  WriteFeatureRecord(f, 7, 6, values, 2);
              }),
              "   7  6\n1.0000e-001  5.0000e-001  \n");
    const double widened = 0.3f;  // 0.30000001192...
    EXPECT_EQ(FormatFeatureValue(widened), "3.0000e-001");
}

}  // namespace
