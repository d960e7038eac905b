/*
 * Checks the way from raw mail to pictures: text is parsed, its parts are walked and decoded, and
 * each usable image goes to a callback while other parts are listed with a reason. Many tests
 * build a message, run it through Scan and compare the part numbers, bytes and reasons collected
 * there. Some feed oversized or deeply nested input and expect the limit to be named. The last
 * ones read whole mailboxes from disk in three layouts and try the parser alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "mail/Mailbox.h"
#include "mail/MessageImages.h"
#include "mail/MessageParse.h"
#include "tests/TempDir.h"
#include "tests/mail/MailText.h"
#include "tests/platform/ImageBombs.h"

namespace fs = std::filesystem;
using namespace mailtext;

namespace {

// Copies of what the callback saw, in step by index: parts[i], bytes[i] and extensions[i] belong
// to one image. They stay valid after the parsed message is gone.
struct Scanned {
    zv::MessageScan scan;
    std::vector<std::string> parts;
    std::vector<Bytes> bytes;
    std::vector<std::string> extensions;

    std::string Reasons() const {
        std::string text;
        for (const auto& s : scan.skipped) text += s.part + ": " + s.reason + "\n";
        return text;
    }
};

// A parse failure is recorded with EXPECT and gives an empty result, as ASSERT cannot be used in a
// function that returns a value.
Scanned Scan(const std::string& text, const zv::MailLimits& limits = {},
             const zv::LoaderOptions& loader = {}) {
    Scanned result;
    std::string error;
    auto message = zv::ParseMessageBytes(text, error);
    EXPECT_TRUE(message) << error;
    if (!message) return result;
    result.scan = zv::ScanMessage(message.get(), limits, loader, [&](zv::MailImage& image) {
        result.parts.push_back(image.part);
        result.bytes.push_back(image.bytes);
        result.extensions.push_back(image.extension);
    });
    return result;
}

// Quoted-printable of any bytes: every byte escaped, soft line breaks every 72 characters.
std::string QuotedPrintable(const Bytes& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out, line;
    for (const unsigned char b : bytes) {
        // High nibble first: 0x0A becomes =0A. Escaping even line breaks keeps them from being
        // read as breaks of the text.
        line += {'=', hex[b >> 4], hex[b & 15]};
        // At three characters a byte, a line fills after 24 bytes. The trailing "=" marks a break
        // that decoding drops.
        if (line.size() >= 72) out += line + "=\n", line.clear();
    }
    return out + line;  // the line break before the boundary is the boundary's
}

Bytes Noise(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    // Random pixels hardly compress, so the PNG stays close to width * height * 3 bytes: about
    // 1.08 million for 600 by 600. The upper bound 256 is exclusive.
    cv::randu(image, 0, 256);
    return Encode(image, ".png");
}

}  // namespace

TEST(MessageImages, FindsImagesAtAnyDepthInEveryTransferEncoding) {
    const Bytes png = Encode(Picture(1), ".png");
    const Bytes jpeg = Encode(Picture(2), ".jpg");
    const Bytes bmp = Encode(Picture(3), ".bmp");
    const std::string raw(bmp.begin(), bmp.end());
    const std::string inner = Message(
        "inner", Multipart("in", {TextPart("see below"),
                                  Part("image/jpeg", "quoted-printable", QuotedPrintable(jpeg))}));
    const std::string text = Message(
        "outer",
        Multipart("top", {TextPart("hello"),
                          Multipart("alt", {TextPart("plain"), Part("text/html", "7bit", "<p>hi</p>\n")},
                                    "alternative"),
                          Multipart("rel", {ImagePart(png)}, "related"), Forwarded(inner),
                          Part("application/octet-stream", "binary", raw)}));
    const Scanned s = Scan(text);
    // The related part is the third, so its image is 3.1. The forwarded message is the fourth and
    // adds no number of its own: the second part of its multipart is 4.2.
    EXPECT_EQ(s.parts, (std::vector<std::string>{"3.1", "4.2", "5"})) << s.Reasons();
    ASSERT_EQ(s.bytes.size(), 3u);
    EXPECT_EQ(s.bytes[0], png);
    EXPECT_EQ(s.bytes[1], jpeg);
    // A binary part ends before the line break that precedes its boundary.
    EXPECT_EQ(s.bytes[2], bmp);
    EXPECT_EQ(s.extensions, (std::vector<std::string>{"png", "jpg", "bmp"}));
    EXPECT_EQ(s.scan.messageId, "outer@example.invalid");
    for (const auto& skipped : s.scan.skipped) EXPECT_FALSE(skipped.bImageLike) << s.Reasons();
}

TEST(MessageImages, TellsImagesByTheirBytesAndSaysWhyOthersAreSkipped) {
    const Bytes jpeg = Encode(Picture(4), ".jpg");
    Bytes damaged = Encode(Picture(5), ".png");
    // 60 bytes keep the PNG signature and header chunk, 33 bytes together, so the format is still
    // recognised while the picture data is broken off.
    damaged.resize(60);
    struct Case {
        const char* name;
        std::string part;
        bool bImage;
        const char* reason;  // of the skipped part
        bool bLost;          // an image that could not be used
    } cases[] = {
        {"an image declared as text", Part("text/plain", "base64", Base64(jpeg)), true, "", false},
        {"text declared as an image", Part("image/png", "base64", Base64({'h', 'i', '!'})), false,
         "declared image/png, but its bytes are no image", false},
        {"an image format the loader does not know", Part("image/svg+xml", "7bit", "<svg/>\n"),
         false, "declared image/svg+xml, but its bytes are no image", false},
        {"an empty image part", Part("image/gif", "base64", ""), false, "an empty part", false},
        {"invalid base64", Part("image/png", "base64", "!!!!@@@@****\n"), false, "an empty part",
         false},
        {"a damaged image", Part("image/png", "base64", Base64(damaged)), false,
         "a png image that cannot be read", true},
        {"an unknown encoding", Part("image/jpeg", "x-frobnicate", "\xFF\xD8\xFFjunk\n"), false,
         "a jpg image that cannot be read", true},
    };
    // The unknown encoding still counts as a lost image because its raw body starts with the JPEG
    // signature; the undecodable base64 leaves no bytes and counts as an empty part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scanned s = Scan(Message("m", Multipart("b", {TextPart("x"), c.part})));
        EXPECT_EQ(s.scan.nImages, c.bImage ? 1 : 0) << s.Reasons();
        if (c.bImage) {
            ASSERT_EQ(s.bytes.size(), 1u);
            EXPECT_EQ(s.bytes[0], jpeg);
            continue;
        }
        // The text part is skipped too, as part 1, which puts the case's own part at index 1.
        ASSERT_EQ(s.scan.skipped.size(), 2u);
        EXPECT_EQ(s.scan.skipped[1].part, "2");
        EXPECT_EQ(s.scan.skipped[1].bImageLike, c.bLost);
        EXPECT_TRUE(s.scan.skipped[1].bImageLike || s.scan.skipped[1].bDeclaredImage);
        // rfind with position 0 matches only at the start, so the reason may go on after the
        // expected text.
        EXPECT_EQ(s.scan.skipped[1].reason.rfind(c.reason, 0), 0u) << s.scan.skipped[1].reason;
    }
}

TEST(MessageImages, HostileMessagesStayWithinTheirBounds) {
    const Bytes png = Encode(Picture(6), ".png");
    std::string deep = ImagePart(png);
    // Wrapping from the inside puts the image below 300 multiparts, far past the 32 levels; the
    // next loop does the same with 100 forwarded messages.
    for (int i = 0; i < 300; ++i) deep = Multipart("d" + std::to_string(i), {deep});
    std::string forwarded = ImagePart(png);
    for (int i = 0; i < 100; ++i) forwarded = Forwarded(Message("f", forwarded));
    std::vector<std::string> many(10000, TextPart("x"));
    // The image is the 10001st part, beyond the 1000 that are walked, so it must not turn up.
    many.push_back(ImagePart(png));

    const Scanned deepScan = Scan(Message("deep", deep));
    EXPECT_EQ(deepScan.scan.nImages, 0);
    EXPECT_NE(deepScan.Reasons().find("nested more than 32 levels deep"), std::string::npos);
    const Scanned forwardedScan = Scan(Message("fwd", forwarded));
    EXPECT_NE(forwardedScan.Reasons().find("nested more than 32 levels deep"), std::string::npos);
    const Scanned manyScan = Scan(Message("many", Multipart("many", many)));
    EXPECT_EQ(manyScan.scan.nImages, 0);
    EXPECT_LE(manyScan.scan.skipped.size(), 1001u);
    EXPECT_NE(manyScan.Reasons().find("more than 1000 parts"), std::string::npos);

    // One base64 line of a megabyte and more is decoded like any other.
    const Bytes big = Noise(600, 600);
    const Scanned line = Scan(Message("line", Part("image/png", "base64", Base64(big, false))));
    ASSERT_EQ(line.bytes.size(), 1u) << line.Reasons();
    EXPECT_EQ(line.bytes[0], big);

    // One byte short of the image, so it must be refused; later the limit is set to the exact
    // size, which must pass. The total is then one byte short of both images, so the first is kept
    // and the second is not.
    zv::MailLimits tight;
    tight.nMaxPartBytes = big.size() - 1;
    const Scanned tooBig = Scan(Message("big", ImagePart(big)), tight);
    EXPECT_EQ(tooBig.Reasons().find("larger than"), 3u) << tooBig.Reasons();
    tight.nMaxPartBytes = big.size();
    tight.nMaxMessageBytes = big.size() + png.size() - 1;
    const Scanned total = Scan(Message("two", Multipart("t", {ImagePart(big), ImagePart(png)})), tight);
    EXPECT_EQ(total.parts, std::vector<std::string>{"1"});
    EXPECT_NE(total.Reasons().find("2: the message's images pass"), std::string::npos);
}

TEST(MessageImages, ALargeMessageIsReadOnlyUpToThePartBound) {
    // 36 MB decoded that start like a JPEG: above the 32 MB a part may have. Written in place,
    // as copies of a message this size would cost the test more than the reading.
    Bytes huge(36u << 20, 0);
    huge[0] = 0xFF, huge[1] = 0xD8, huge[2] = 0xFF;
    const std::string encoded = zv::EncodeBase64(huge);
    std::string text = Message("huge", "Content-Type: multipart/mixed; boundary=\"h\"\n\n--h\n"
                                       "Content-Type: image/jpeg\n"
                                       "Content-Transfer-Encoding: base64\n\n");
    // Every 76 characters gain an LF, hence / 76 * 77. The 4096 bytes are slack for what follows;
    // running over them would cost a copy, not correctness.
    text.reserve(text.size() + encoded.size() / 76 * 77 + 4096);
    for (std::size_t at = 0; at < encoded.size(); at += 76) text.append(encoded, at, 76).push_back('\n');
    text += "--h\n" + ImagePart(Encode(Picture(7), ".png")) + "\n--h--\n";
    const Scanned s = Scan(text);
    // Part 2 turning up shows that an oversized part does not end the walk.
    EXPECT_EQ(s.parts, std::vector<std::string>{"2"});
    EXPECT_NE(s.Reasons().find("1: larger than 32 MB decoded"), std::string::npos) << s.Reasons();
}

TEST(MessageImages, ImageBombsAreRefusedByTheLoadersLimit) {
    std::vector<std::string> parts;
    const auto bombs = MakeImageBombs();
    // All bombs are declared image/png whatever their format, since the bytes decide.
    for (const ImageBomb& bomb : bombs) parts.push_back(ImagePart(bomb.bytes, "image/png", bomb.name));
    // The limit lies one pixel below the size the bombs claim. Starting from int64_t keeps the
    // product from being computed in a narrower type.
    const Scanned s = Scan(Message("bombs", Multipart("b", parts)), {},
                           {std::int64_t{kBombWidth} * kBombHeight - 1});
    EXPECT_EQ(s.scan.nImages, 0);
    ASSERT_EQ(s.scan.skipped.size(), bombs.size());
    for (const auto& skipped : s.scan.skipped)
        EXPECT_NE(skipped.reason.find("above the limit"), std::string::npos) << skipped.reason;
}

TEST(Mailbox, ReadsMboxMaildirAndSingleFilesWithoutChangingThem) {
    TempDir dir;
    const Bytes png = Encode(Picture(8), ".png");
    const std::string body = "From the start of a line\n";  // escaped in an mbox as >From
    const std::string mbox = Mbox({Message("a", TextPart(">" + body)), Message("b", ImagePart(png)),
                                   Message("c", TextPart("bye"))});
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(dir.path / "box.mbox", std::ios::binary) << mbox;
    fs::create_directories(dir.path / "md" / "cur");
    fs::create_directories(dir.path / "md" / "new");
    fs::create_directories(dir.path / "md" / "tmp");
    std::ofstream(dir.path / "md" / "new" / "2.host", std::ios::binary) << Message("n", TextPart("x"));
    std::ofstream(dir.path / "md" / "cur" / "1.host:2,S", std::ios::binary) << Message("c", ImagePart(png));
    std::ofstream(dir.path / "md" / "cur" / ".hidden", std::ios::binary) << Message("h", TextPart("x"));
    std::ofstream(dir.path / "md" / "tmp" / "3.host", std::ios::binary) << Message("t", TextPart("x"));
    std::ofstream(dir.path / "one.eml", std::ios::binary) << ToCrlf(Message("one", ImagePart(png)));
    // Without write bits, an attempt to move, mark or rewrite a message would fail for an ordinary
    // user.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write |
                                          fs::perms::others_write, fs::perm_options::remove);

    const auto read = [](const fs::path& path) {
        std::vector<std::pair<std::string, std::string>> got;  // where, message id
        std::string error;
        EXPECT_TRUE(zv::ReadMailbox(path.string(), [&](const zv::MailboxMessage& m) {
            // A message that fails to parse is listed with its error in place of the id, so the
            // comparisons below show the cause.
            got.emplace_back(m.where, m.message ? zv::MessageId(m.message) : "error: " + m.error);
        }, error)) << error;
        return got;
    };
    using Got = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(read(dir.path / "box.mbox"), (Got{{"message 1", "a@example.invalid"},
                                                {"message 2", "b@example.invalid"},
                                                {"message 3", "c@example.invalid"}}));
    // cur comes before new; the dot file and the one in tmp are left out.
    EXPECT_EQ(read(dir.path / "md"), (Got{{"cur/1.host:2,S", "c@example.invalid"},
                                          {"new/2.host", "n@example.invalid"}}));
    EXPECT_EQ(read(dir.path / "one.eml"), (Got{{"the message", "one@example.invalid"}}));

    std::string error;
    EXPECT_FALSE(zv::ReadMailbox((dir.path / "missing").string(), [](const auto&) {}, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // This folder exists but has no cur or new directly inside it.
    EXPECT_FALSE(zv::ReadMailbox(dir.path.string(), [](const auto&) {}, error));
    EXPECT_NE(error.find("no Maildir"), std::string::npos) << error;
    std::ifstream in(dir.path / "box.mbox", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), mbox);
    // Folders need their write bit back before entries in them can be deleted.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
}

TEST(MessageParse, RefusesWhatHasNoHeader) {
    std::string error;
    EXPECT_FALSE(zv::ParseMessageBytes("", error));
    EXPECT_FALSE(zv::ParseMessageBytes("\x01\x02\x03 not a message at all", error));
    EXPECT_FALSE(error.empty());
    // One field and a blank line are enough for a header; neither From nor Date is needed.
    EXPECT_TRUE(zv::ParseMessageBytes("Subject: x\n\nbody\n", error));
}
