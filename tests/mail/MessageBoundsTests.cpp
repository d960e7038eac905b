/*
 * Checks the scan that limits a message before it is parsed: how many parts, how deep, how much
 * header and how many bytes. A text over a limit is either cut, keeping the bytes before the
 * offending part, or refused, keeping none. The case table runs with tiny limits that small
 * messages can reach, while the flood tests use the defaults and a clock. One test hands the kept
 * bytes on to the parser and the image search, another feeds the scan line by line.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mail/MessageBounds.h"
#include "mail/MessageImages.h"
#include "mail/MessageParse.h"
#include "tests/mail/MailText.h"

using namespace mailtext;

namespace {

std::string EmptyParts(const std::string& boundary, int count) {
    std::string text = "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n";
    // The blank line right after the delimiter is an empty header, so with a one-letter boundary a
    // part costs five bytes.
    for (int i = 0; i < count; ++i) text += "--" + boundary + "\n\n";
    return text + "--" + boundary + "--\n";
}

// `levels` multiparts inside each other, the innermost holding `leaf`.
std::string Nested(int levels, const std::string& leaf) {
    std::string text = leaf;
    // Wraps from the inside out, so n1 is the outermost boundary and the highest number the
    // innermost; zero levels return the leaf itself.
    for (int i = levels; i > 0; --i) text = Multipart("n" + std::to_string(i), {text});
    return text;
}

zv::MailLimits SmallLimits() {
    // Fields not set here keep their defaults.
    zv::MailLimits limits;
    limits.nMaxParts = 20;
    limits.nMaxDepth = 4;
    limits.nMaxHeaderBytes = 2048;
    limits.nMaxHeaderTotal = 8192;
    limits.nMaxMessageSize = 64 * 1024;
    return limits;
}

std::string Lines(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

}  // namespace

TEST(MessageBounds, CutsOrRefusesAtTheFirstLimitMet) {
    const std::string image = ImagePart(Encode(Picture(1), ".png"));
    const std::string first = Message("m", "");  // a header with no body yet
    struct Case {
        const char* name;
        std::string message;
        bool cut, refused;
        std::string keptUpTo;  // the kept bytes end right before this text; empty: all kept
    };
    // 7 + 3000 + 1 = 3008 bytes, over the 2048 that one header may have.
    const std::string bigHeader = "X-Pad: " + std::string(3000, 'a') + "\n";
    // The root counts as a part, so 19 empty parts make the 20 allowed and 20 make one too many.
    // For depth it is level 0: an image inside four multiparts sits at level 4, one inside five at
    // level 5, past the limit. The eight-line headers take 8 * 206 = 1648 bytes each, under 2048
    // alone, but five of them make 8240, over the 8192 in all.
    const Case cases[] = {
        {"plain", Message("a", Multipart("b", {TextPart("hi"), image})), false, false, ""},
        {"exactly the parts allowed", Message("a", EmptyParts("b", 19)), false, false, ""},
        {"one part too many", Message("a", EmptyParts("b", 20)), true, false, ""},
        {"an image four levels deep", Message("a", Nested(4, image)), false, false, ""},
        {"an image five levels deep", Message("a", Nested(5, image)), true, false, "--n5\n"},
        {"forwarded messages count as levels",
         Message("a", Forwarded(Message(
                          "b", Forwarded(Message(
                                   "c", Forwarded(Message(
                                            "d", Forwarded(Message(
                                                     "e", Forwarded(Message("f", image))))))))))),
         true, false, "From: someone@example.invalid\nTo: you@example.invalid\nSubject: test f"},
        {"a header flood at the top", Message("a", Lines("X-A: b\n", 400) + "\n"), false, true, ""},
        {"a header flood in a part after an image",
         Message("a", Multipart("b", {image, bigHeader + TextPart("x")})), true, false,
         "--b\nX-Pad"},
        {"headers too large in all",
         Message("a", Multipart("b", {Lines("X-A: " + std::string(200, 'b') + "\n", 8) + "\n",
                                      Lines("X-A: " + std::string(200, 'b') + "\n", 8) + "\n",
                                      Lines("X-A: " + std::string(200, 'b') + "\n", 8) + "\n",
                                      Lines("X-A: " + std::string(200, 'b') + "\n", 8) + "\n",
                                      Lines("X-A: " + std::string(200, 'b') + "\n", 8) + "\n"})),
         true, false, "--b\nX-A"},
        {"too large", Message("a", TextPart(std::string(70 * 1024, 'x'))), false, true, ""},
        {"a boundary in a folded, quoted parameter",
         Message("a", "Content-Type: multipart/mixed;\n boundary=\"q r\"\n\n" +
                          Lines("--q r\n\n", 30) + "--q r--\n"),
         true, false, ""},
        {"siblings do not add up to depth",
         Message("a", Multipart("o", {Nested(3, image), Nested(3, image), Nested(3, image),
                                      Nested(3, image)})),
         false, false, ""},
    };
    // The folded case is cut only if the boundary "q r" was read, as otherwise its 30 parts would
    // not count. The four siblings each reach level 4, with 17 parts in all, so a depth counter
    // that failed to step back would cut them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zv::MessageBounds bounds = zv::CheckMessageBounds(c.message, SmallLimits());
        EXPECT_EQ(bounds.bCut, c.cut) << bounds.reason;
        EXPECT_EQ(bounds.bRefused, c.refused) << bounds.reason;
        EXPECT_EQ(bounds.reason.empty(), !c.cut && !c.refused);
        if (c.refused) {
            EXPECT_EQ(bounds.nKeepBytes, 0u);
        }
        if (!c.cut && !c.refused) {
            EXPECT_EQ(bounds.nKeepBytes, c.message.size());
        }
        if (!c.keptUpTo.empty()) {
            // compare and substr throw when the offset passes the end, so a wrong count has to end
            // the test here.
            ASSERT_LT(bounds.nKeepBytes, c.message.size());
            // The cut falls at the start of the part that met the limit.
            EXPECT_EQ(c.message.compare(bounds.nKeepBytes, c.keptUpTo.size(), c.keptUpTo), 0)
                << c.message.substr(bounds.nKeepBytes, 40);
        }
    }
}

TEST(MessageBounds, PartFloodIsCutAtThePartLimitAndTheImagesBeforeItAreKept) {
    const std::string image = ImagePart(Encode(Picture(2), ".png"));
    const std::string flood = Message("a", "Content-Type: multipart/mixed; boundary=b\n\n--b\n" +
                                               image + "\n" + Lines("--b\n\n", 200000) + "--b--\n");
    // The clock covers scan, parse and search together, so a slow step in any of them counts.
    const auto start = std::chrono::steady_clock::now();
    const zv::MessageBounds bounds = zv::CheckMessageBounds(flood, {});
    ASSERT_TRUE(bounds.bCut) << bounds.reason;
    // Only the kept bytes are parsed, so the closing delimiter is missing and the parser has to
    // cope with an unterminated multipart.
    std::string error;
    auto parsed =
        zv::ParseMessageBytes(std::string_view(flood).substr(0, bounds.nKeepBytes), error);
    ASSERT_TRUE(parsed) << error;
    int images = 0;
    const zv::MessageScan scan =
        zv::FindMessageImages(parsed.get(), {}, [&](zv::MailImage&) { ++images; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(images, 1);
    // The root, the image and empty parts up to the limit: the parser never saw the rest.
    EXPECT_TRUE(scan.skipped.size() == 998u || scan.skipped.size() == 999u) << scan.skipped.size();
    EXPECT_NE(bounds.reason.find("1000 parts"), std::string::npos) << bounds.reason;
}

// Ten megabytes of header, in short lines or in long ones, are refused within the first.
TEST(MessageBounds, HeaderFloodsAreRefusedEarly) {
    // The short line is 20 bytes, so 10000 fields come to 200000 bytes and the count trips first.
    // The long one is 2010 bytes, so 1 MB is passed after about 500 lines, far below the count.
    const struct {
        std::string line;
        const char* reason;
    } floods[] = {
        {"X-Flood: 0123456789\n", "more than 10000 header fields"},
        {"X-Flood: " + std::string(2000, 'x') + "\n", "a header larger than 1 MB"},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.reason);
        const std::string message =
            Lines(flood.line, static_cast<int>((10u << 20) / flood.line.size())) + "\nbody\n";
        const auto start = std::chrono::steady_clock::now();
        const zv::MessageBounds bounds = zv::CheckMessageBounds(message, {});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(bounds.bRefused);
        EXPECT_EQ(bounds.nKeepBytes, 0u);
        EXPECT_EQ(bounds.reason, flood.reason);
    }
}

TEST(MessageBounds, LineByLineStopsAtTheCut) {
    zv::CMessageBoundsScan scan(SmallLimits());
    const std::string message = Message("a", EmptyParts("b", 30));
    std::size_t fed = 0;
    for (std::size_t at = 0; at < message.size();) {
        // Each line is passed with its LF. The message ends in one, so find does not miss and
        // `end` moves forward each time.
        const std::size_t end = message.find('\n', at) + 1;
        if (!scan.AddLine(std::string_view(message).substr(at, end - at))) break;
        fed = end;
        at = end;
    }
    const zv::MessageBounds bounds = scan.Result();
    EXPECT_TRUE(bounds.bCut);
    // `fed` counts accepted lines only, so the line that met the limit is not among the kept
    // bytes.
    EXPECT_EQ(bounds.nKeepBytes, fed);
    EXPECT_FALSE(scan.AddLine("more\n"));
}
