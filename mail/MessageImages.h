#pragma once
#include <gmime/gmime.h>

#include <functional>
#include <string>
#include <vector>

#include "MailLimits.h"
#include "platform/ImageLoader.h"

namespace zv {

// An image part of a message: its decoded bytes and the picture the loader made of them.
struct MailImage {
    std::string part;  // where it sits: "1", "2.1", ... (a forwarded message's parts below it)
    std::vector<unsigned char> bytes;
    LoadResult loaded;            // kLoaded or kDamaged
    std::string extension;        // of its format, from its bytes ("jpg")
};

// A part that gave no image, and why.
struct SkippedPart {
    std::string part;
    std::string reason;
    // Its bytes are an image that cannot be used (damaged, too large, past the bounds), or the
    // part was not read at all: an image may have been lost.
    bool bImageLike = false;
    // It is declared an image (image/...), but its bytes are none the loader reads (a format it
    // does not know, an empty or undecodable encoding).
    bool bDeclaredImage = false;
};

struct MessageScan {
    std::string messageId;  // as its header gives it; empty when it has none
    int nImages = 0;
    std::vector<SkippedPart> skipped;
};

// The message's Message-ID; empty when it has none.
std::string MessageId(GMimeMessage* message);

// Walks every part of the message at any depth (multiparts, forwarded messages), decodes each
// leaf from its transfer encoding, and hands every part whose bytes the loader decodes as an
// image to `onImage`, in order. Which parts are images is told by their bytes, never by their
// declared type; their file names are not looked at.
MessageScan ScanMessage(GMimeMessage* message, const MailLimits& limits,
                        const LoaderOptions& loader,
                        const std::function<void(MailImage& image)>& onImage);

}  // namespace zv
