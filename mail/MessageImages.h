#pragma once
#include <gmime/gmime.h>

#include <functional>
#include <string>
#include <vector>

#include "MailImage.h"
#include "MailLimits.h"
#include "platform/ImageLoader.h"

namespace zv {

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

// ScanMessage without the decoding, so that the caller can decode many images at once:
// `onCandidate` gets every part whose bytes begin as an image of a format the loader knows,
// `loaded` left empty, and nImages counts them.
MessageScan FindMessageImages(GMimeMessage* message, const MailLimits& limits,
                              const std::function<void(MailImage& image)>& onCandidate);

// Decodes a part that FindMessageImages handed on; false, with the part's skip, when the
// loader cannot read it.
bool DecodeMailImage(MailImage& image, const LoaderOptions& loader, SkippedPart& skip);

}  // namespace zv
