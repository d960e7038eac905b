/*
 * Walks a parsed message's part tree depth first, picks the leaves whose decoded bytes begin as an
 * image, and hands them to a callback in message order. ScanMessage and FindMessageImages differ
 * only in the loader they give the walker: with one, an image is decoded before the callback; with
 * null, the caller runs DecodeMailImage later. One walker serves one message, and its part count
 * and byte total carry over from part to part, so an early part can use up what a later one would
 * need.
 */
#include "MessageImages.h"

#include <algorithm>
#include <array>

#include "GMimeHandle.h"
#include "platform/ImageHeader.h"
#include "platform/StringFormat.h"

namespace zv {
namespace {

// Enough for the signature of every format the loader knows.
constexpr std::size_t kSignatureBytes = 64;

std::string DeclaredType(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type == nullptr) return {};
    // GMime returns a newly allocated string, so it is copied and then released with g_free, which
    // accepts null.
    char* text = g_mime_content_type_get_mime_type(type);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// The part's content through the decoder of its transfer encoding.
GPtr<GMimeStream> DecodedStream(GMimeDataWrapper* content) {
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    if (raw == nullptr) return nullptr;
    // The content's stream keeps its position between uses; without the rewind an earlier read
    // would make the part look shorter or empty.
    g_mime_stream_reset(raw);
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(raw));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    // Content in 7bit, 8bit or binary needs no decoder and goes through the filter stream
    // unchanged.
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 ||
        encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
        GPtr<GMimeFilter> decoder(g_mime_filter_basic_new(encoding, FALSE));
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), decoder.get());
    }
    return filtered;
}

// Appends up to `wanted` more decoded bytes; false at the end of the content.
bool ReadMore(GMimeStream* stream, std::vector<unsigned char>& bytes, std::size_t wanted) {
    std::array<char, 64 * 1024> chunk{};
    while (wanted > 0) {
        const gssize n = g_mime_stream_read(stream, chunk.data(), std::min(wanted, chunk.size()));
        // Zero is the end and a negative count an error; both end the content here, and the bytes
        // got so far stay.
        if (n <= 0) return false;
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
        wanted -= static_cast<std::size_t>(n);
    }
    return true;
}

class CMessageWalker {
  public:
    // Without a loader the images are handed on undecoded.
    CMessageWalker(const MailLimits& limits, const LoaderOptions* loader,
                   const std::function<void(MailImage&)>& onImage, MessageScan& scan)
        : m_limits(limits), m_pLoader(loader), m_onImage(onImage), m_scan(scan) {}

    // The count is raised first, so multiparts and forwarded messages use it up as leaves do.
    // Children are numbered from 1: the second child of the top multipart is "2", and the first
    // child of a multipart found there is "2.1".
    void Walk(GMimeObject* object, const std::string& path, int depth) {
        if (object == nullptr) return;
        if (++m_parts > m_limits.nMaxParts) {
            // Noted once: with a limit of 100, part 101 adds the entry and later calls return
            // silently.
            if (m_parts == m_limits.nMaxParts + 1)
                Skip(path, StrPrintf("the message has more than %d parts: this and the rest are "
                                     "not read",
                                     m_limits.nMaxParts),
                     true);
            return;
        }
        // The top object has depth 0, so with nMaxDepth 3 an object at depth 3 is still read and
        // one at depth 4 is skipped with all below it.
        if (depth > m_limits.nMaxDepth) {
            Skip(path, StrPrintf("nested more than %d levels deep: not read", m_limits.nMaxDepth),
                 true);
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            GMimeObject* body = inner != nullptr ? g_mime_message_get_mime_part(inner) : nullptr;
            if (body == nullptr) return Skip(path, "a forwarded message without content", false);
            // A multipart body passes the forward's path on, so a forward at "2" gives "2.1" and
            // "2.2"; a body that is no multipart has no children to number and becomes "2.1"
            // itself.
            Walk(body, GMIME_IS_MULTIPART(body) ? path : Child(path, 1), depth + 1);
        } else if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count && m_parts <= m_limits.nMaxParts; ++i)
                Walk(g_mime_multipart_get_part(multipart, i), Child(path, i + 1), depth + 1);
        } else if (GMIME_IS_PART(object)) {
            ScanLeaf(GMIME_PART(object), path.empty() ? "1" : path);
        }
    }

  private:
    static std::string Child(const std::string& path, int index) {
        return path.empty() ? std::to_string(index) : path + "." + std::to_string(index);
    }

    void Skip(const std::string& part, std::string reason, bool imageLike,
              bool declaredImage = false) {
        m_scan.skipped.push_back(
            {part.empty() ? "1" : part, std::move(reason), imageLike, declaredImage});
    }

    void ScanLeaf(GMimePart* part, const std::string& path) {
        const std::string declared = DeclaredType(GMIME_OBJECT(part));
        // The claim shapes only the skip text and flag; the bytes decide whether the part is read
        // on.
        const bool claimsImage = declared.rfind("image/", 0) == 0;
        GMimeDataWrapper* content = g_mime_part_get_content(part);
        GPtr<GMimeStream> stream = content != nullptr ? DecodedStream(content) : nullptr;
        MailImage image;
        image.part = path;
        // Only the signature is read at first, so a large attachment that is no image is not
        // decoded whole. The result is ignored because a part may be shorter than 64 bytes.
        if (stream) ReadMore(stream.get(), image.bytes, kSignatureBytes);
        if (image.bytes.empty()) return Skip(path, "an empty part", false, claimsImage);
        image.extension = ImageFileExtension(image.bytes);
        if (image.extension.empty())
            return Skip(path,
                        claimsImage ? "declared " + declared + ", but its bytes are no image"
                                    : "not an image (" + declared + ")",
                        false, claimsImage);
        if (!ReadAll(stream.get(), image.bytes, path)) return;
        if (m_pLoader != nullptr) {
            SkippedPart skip;
            if (!DecodeMailImage(image, *m_pLoader, skip)) {
                m_scan.skipped.push_back(std::move(skip));
                return;
            }
        }
        ++m_scan.nImages;
        m_onImage(image);
    }

    // Reads the rest of the part within the part's and the message's bounds.
    bool ReadAll(GMimeStream* stream, std::vector<unsigned char>& bytes, const std::string& path) {
        // m_total holds the bytes of accepted images only. The min keeps the unsigned subtraction
        // from wrapping.
        const std::size_t left = m_limits.nMaxMessageBytes - std::min(m_total, m_limits.nMaxMessageBytes);
        const std::size_t bound = std::min(m_limits.nMaxPartBytes, left);
        // Asks for one byte past the bound to tell a full part from one too large: with a bound of
        // 1000 and 64 bytes held it wants 937, which a part of 1000 bytes cannot supply and one of
        // 1001 can. The size test comes first, as the signature alone may exceed a small remainder
        // and the subtraction would wrap.
        const bool more = bytes.size() <= bound && ReadMore(stream, bytes, bound - bytes.size() + 1);
        if (more || bytes.size() > bound) {
            bytes = {};
            Skip(path,
                 bound == m_limits.nMaxPartBytes
                     ? "larger than " + MegaBytes(bound) + " decoded: not read"
                     : "the message's images pass " + MegaBytes(m_limits.nMaxMessageBytes) +
                           " decoded: not read",
                 true);
            return false;
        }
        m_total += bytes.size();
        return true;
    }

    // The references are not owned: limits, callback and scan must outlive the walker.
    const MailLimits& m_limits;
    const LoaderOptions* m_pLoader;
    const std::function<void(MailImage&)>& m_onImage;
    MessageScan& m_scan;
    int m_parts = 0;
    std::size_t m_total = 0;  // decoded bytes of image parts so far
};

}  // namespace

std::string MessageId(GMimeMessage* message) {
    const char* id = message != nullptr ? g_mime_message_get_message_id(message) : nullptr;
    return id != nullptr ? id : "";
}

MessageScan ScanMessage(GMimeMessage* message, const MailLimits& limits,
                        const LoaderOptions& loader,
                        const std::function<void(MailImage& image)>& onImage) {
    MessageScan scan;
    if (message == nullptr) return scan;
    scan.messageId = MessageId(message);
    CMessageWalker walker(limits, &loader, onImage, scan);
    walker.Walk(g_mime_message_get_mime_part(message), "", 0);
    return scan;
}

MessageScan FindMessageImages(GMimeMessage* message, const MailLimits& limits,
                              const std::function<void(MailImage& image)>& onCandidate) {
    MessageScan scan;
    if (message == nullptr) return scan;
    scan.messageId = MessageId(message);
    CMessageWalker walker(limits, nullptr, onCandidate, scan);
    walker.Walk(g_mime_message_get_mime_part(message), "", 0);
    return scan;
}

bool DecodeMailImage(MailImage& image, const LoaderOptions& loader, SkippedPart& skip) {
    image.loaded = DecodeImageBytes(image.bytes, loader);
    if (image.loaded.HasImage()) return true;
    skip = {image.part.empty() ? "1" : image.part,
            "a " + image.extension + " image that cannot be read: " + image.loaded.reason, true};
    return false;
}

}  // namespace zv
