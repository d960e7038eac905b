/*
 * Checks how verdict lines are put at the top of a message that is passed through, partly by
 * asking FindHeaderInsertion and HeaderSafeText directly and partly by sending whole messages
 * through PassMessage. The Pass helper stores a message in a temporary directory, gives
 * PassMessage a callback that answers with a fixed verdict, and returns the bytes that reached the
 * output stream. Expectations therefore compare complete outputs, so a changed byte in the body or
 * a wrong line ending shows as well as a wrong verdict line. The last test calls PassMessage
 * itself, because it needs paths that are refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mail/HeaderInsert.h"
#include "mail/MessagePass.h"
#include "tests/TempDir.h"

namespace {

// Passes `message` through PassMessage with a fixed verdict; what it wrote, or "" on failure.
std::string Pass(const std::string& message, const std::string& verdict) {
    TempDir dir;
    const auto path = dir.path / "in.eml";
    std::ofstream(path, std::ios::binary) << message;
    std::FILE* out = std::tmpfile();
    std::string written, error;
    const bool bPassed = zv::PassMessage(
        path.string(), out, [&](const std::string&, std::string&) { return verdict; }, written,
        error);
    std::string bytes;
    // C allows reading after writing on one stream only once it has been flushed or repositioned;
    // the rewind does this and goes back to the first byte.
    std::rewind(out);
    char chunk[4096];
    // Appends by count, so a short last chunk and zero bytes in the output come through unchanged.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) bytes.append(chunk, n);
    std::fclose(out);
    // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(bPassed) << error;
    return bytes;
}

}  // namespace

TEST(HeaderInsert, GoesAtTheTopOfTheHeaderWithTheMessagesLineEnding) {
    struct Case {
        const char* message;
        // Length of the envelope line with its line break, 0 without such a line. The "From " line
        // used below has 33 characters, which gives 34 with LF and 35 with CRLF.
        std::size_t offset;
        const char* ending;
    } cases[] = {
        {"Subject: x\n\nbody\n", 0, "\n"},
        {"Subject: x\r\n\r\nbody\r\n", 0, "\r\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\nSubject: x\n\n", 34, "\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\r\nSubject: x\r\n\r\n", 35, "\r\n"},
        // A deliverer's LF envelope line before a CRLF message: the header's lines decide.
        {"From a@b Thu Jan  1 00:00:00 2026\nSubject: x\r\n\r\n", 34, "\r\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\r\nSubject: x\n\n", 35, "\n"},
        {"From a@b Thu Jan  1 00:00:00 2026\n", 34, "\n"},
        {"garbage without a line break", 0, "\n"},
        {"", 0, "\n"},
    };
    // The last two cases have no line break to go by and expect LF at offset 0, so even an empty
    // message gets a definite place and ending.
    for (const Case& c : cases) {
        const zv::HeaderInsertion at = zv::FindHeaderInsertion(c.message);
        EXPECT_EQ(at.offset, c.offset) << c.message;
        EXPECT_EQ(at.ending, c.ending) << c.message;
    }
}

TEST(HeaderInsert, SafeTextKeepsTheLineOneLine) {
    // One byte becomes one character: CR, LF, tab and DEL each turn into a space, and the two
    // bytes of the UTF-8 letter turn into two question marks. The "Bcc:" text thus stays inside
    // the value and cannot start a header line of its own.
    EXPECT_EQ(zv::HeaderSafeText("part 2: declared image/x\r\nBcc: all\t\x7F\xC3\xA9"),
              "part 2: declared image/x  Bcc: all  ??");
}

// Lines that came under our name are renamed, in the top-level header only, so that no rule
// takes them for ours; taking "-Incoming" out again gives the message back byte for byte.
TEST(HeaderInsert, IncomingLinesUnderOurNameAreRenamedInTheTopHeaderOnly) {
    // The lines expected for the one verdict used in this test; the score line repeats the digits
    // of the verdict text.
    const std::string ours =
        "X-Zorvane-Image-Spam: no (score 0.1234, 0 of 1 images spam, learner trees)\n"
        "X-Zorvane-Image-Spam-Score: 0.1234\n";
    // The blank line after the first Content-Type ends the top header, so the inner message with
    // its line under our name is body text and must come out unchanged.
    const std::string nested =
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\n"
        "X-Zorvane-Image-Spam: yes\nSubject: inner\n\nhi\n--b--\n";
    // "-Incoming" goes in right behind the shared name, before any rest of it, which is why a
    // score line turns into "-Spam-Incoming-Score". Letter case and folded continuation lines are
    // kept, and names that merely resemble ours are left alone.
    struct Case {
        const char* name;
        std::string message;
        std::string after;  // what follows our lines
    } cases[] = {
        {"forged yes", "X-Zorvane-Image-Spam: yes\nSubject: s\n\nbody\n",
         "X-Zorvane-Image-Spam-Incoming: yes\nSubject: s\n\nbody\n"},
        {"forged no and score",
         "Subject: s\nX-Zorvane-Image-Spam: no\nX-Zorvane-Image-Spam-Score: 0\n\n",
         "Subject: s\nX-Zorvane-Image-Spam-Incoming: no\nX-Zorvane-Image-Spam-Incoming-Score: "
         "0\n\n"},
        {"folded", "X-Zorvane-Image-Spam:\n yes (score 0.9)\nSubject: s\n\n",
         "X-Zorvane-Image-Spam-Incoming:\n yes (score 0.9)\nSubject: s\n\n"},
        {"lower case", "x-zorvane-image-spam: yes\n\n", "x-zorvane-image-spam-Incoming: yes\n\n"},
        {"in the body", "Subject: s\n\nX-Zorvane-Image-Spam: yes\n",
         "Subject: s\n\nX-Zorvane-Image-Spam: yes\n"},
        {"in a nested message", "Subject: s\n" + nested, "Subject: s\n" + nested},
        {"not ours", "X-Zorvane-Image: yes\nX-Zorvane-Image-Spa: yes\n\n",
         "X-Zorvane-Image: yes\nX-Zorvane-Image-Spa: yes\n\n"},
        {"no blank line", "Subject: s\nX-Zorvane-Image-Spam: yes",
         "Subject: s\nX-Zorvane-Image-Spam-Incoming: yes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pass(c.message, "no (score 0.1234, 0 of 1 images spam, learner trees)"),
                  ours + c.after)
            << c.name;
    }
}

TEST(HeaderInsert, OurLinesEndAsTheHeadersLinesAfterAnEnvelopeLine) {
    const std::string envelope = "From a@b Thu Jan  1 00:00:00 2026\n";
    // The envelope line ends in LF and the header in CRLF, so our two lines must go in behind the
    // envelope, at offset 34, and end in CRLF. The same name after the blank line is body and
    // stays.
    const std::string message =
        "X-Zorvane-Image-Spam: no\r\nSubject: s\r\n\r\nX-Zorvane-Image-Spam: no\r\n";
    EXPECT_EQ(Pass(envelope + message, "yes (score 0.8123, 1 of 2 images spam, learner svm)"),
              envelope +
                  "X-Zorvane-Image-Spam: yes (score 0.8123, 1 of 2 images spam, learner svm)\r\n"
                  "X-Zorvane-Image-Spam-Score: 0.8123\r\n"
                  "X-Zorvane-Image-Spam-Incoming: no\r\nSubject: s\r\n\r\n"
                  "X-Zorvane-Image-Spam: no\r\n");
}

// A verdict without a score gets no score line: a threshold on the score then never matches.
TEST(HeaderInsert, OnlyAVerdictWithAScoreGetsTheScoreLine) {
    // An empty verdict still gives a line, with an error as its value, and a negative score keeps
    // its sign and digits.
    const std::pair<const char*, const char*> cases[] = {
        {"no (no images)", "X-Zorvane-Image-Spam: no (no images)\n"},
        {"", "X-Zorvane-Image-Spam: error (no verdict)\n"},
        {"yes (score -1.5000, 1 of 1 images spam, learner svm)",
         "X-Zorvane-Image-Spam: yes (score -1.5000, 1 of 1 images spam, learner svm)\n"
         "X-Zorvane-Image-Spam-Score: -1.5000\n"},
    };
    for (const auto& [verdict, lines] : cases)
        EXPECT_EQ(Pass("Subject: s\n\n", verdict), std::string(lines) + "Subject: s\n\n")
            << verdict;
}

TEST(HeaderInsert, AMessagePathThatIsNoRegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const auto fifo = dir.path / "fifo";
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a blocking
    // open would hang this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {fifo, dir.path}) {
        std::string verdict, error;
        // The callback would answer "no", so a verdict that is still empty afterwards shows that
        // its answer was not stored.
        const bool bPassed = zv::PassMessage(
            path.string(), stdout, [](const std::string&, std::string&) { return "no"; }, verdict,
            error);
        EXPECT_FALSE(bPassed) << path;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(verdict, "");
    }
}
