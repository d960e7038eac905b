#include <gtest/gtest.h>

#include "mail/HeaderInsert.h"

TEST(HeaderInsert, GoesAtTheTopOfTheHeaderWithTheMessagesLineEnding) {
    struct Case {
        const char* message;
        std::size_t offset;
        const char* ending;
    } cases[] = {
        {"Subject: x\n\nbody\n", 0, "\n"},
        {"Subject: x\r\n\r\nbody\r\n", 0, "\r\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\nSubject: x\n\n", 34, "\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\r\nSubject: x\r\n\r\n", 35, "\r\n"},
        {"garbage without a line break", 0, "\n"},
        {"", 0, "\n"},
    };
    for (const Case& c : cases) {
        const zv::HeaderInsertion at = zv::FindHeaderInsertion(c.message);
        EXPECT_EQ(at.offset, c.offset) << c.message;
        EXPECT_EQ(at.ending, c.ending) << c.message;
    }
}

TEST(HeaderInsert, SafeTextKeepsTheLineOneLine) {
    EXPECT_EQ(zv::HeaderSafeText("part 2: declared image/x\r\nBcc: all\t\x7F\xC3\xA9"),
              "part 2: declared image/x  Bcc: all  ??");
}
