/*
 * Builds mail messages as strings from the inside out: pixels are encoded to file bytes, the bytes
 * become a leaf part, parts join into a multipart, and a message puts headers in front. Each step
 * returns text that the next one embeds, so nesting is just repeated calls. Lines end in a bare LF
 * until ToCrlf converts a finished text.
 */
#pragma once
// Messages written out for tests: headers, multiparts and encoded image parts, in plain text.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "report/Base64.h"

namespace mailtext {

using Bytes = std::vector<unsigned char>;

inline Bytes Encode(const cv::Mat& image, const std::string& extension) {
    Bytes bytes;
    cv::imencode(extension, image, bytes);
    return bytes;
}

// A small picture; `seed` varies its pixels, and so its bytes.
inline cv::Mat Picture(int seed, int width = 40, int height = 30) {
    // Rows come first in cv::Mat, so height precedes width. The casts below wrap modulo 256: seed
    // 7 gives 7 * 53 = 371, stored as 115.
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 5 + seed * 37),
                                                  static_cast<uchar>(y * 7 + seed * 11),
                                                  static_cast<uchar>(seed * 53));
    return image;
}

inline std::string Lines76(const std::string& text) {
    std::string out;
    // 100 characters give a line of 76 and one of 24, both ended by LF; empty text gives no line
    // at all.
    for (std::size_t at = 0; at < text.size(); at += 76) out += text.substr(at, 76) + "\n";
    return out;
}

inline std::string Base64(const Bytes& bytes, bool wrapped = true) {
    const std::string text = zv::EncodeBase64(bytes);
    return wrapped ? Lines76(text) : text + "\n";
}

// A leaf part: its content type, transfer encoding and already encoded body.
inline std::string Part(const std::string& type, const std::string& encoding,
                        const std::string& body, const std::string& extra = "") {
    // `extra` has to hold whole header lines with their LF, because the lone "\n" after it is the
    // blank line that ends the header.
    return "Content-Type: " + type + "\nContent-Transfer-Encoding: " + encoding + "\n" + extra +
           "\n" + body;
}

inline std::string ImagePart(const Bytes& bytes, const std::string& type = "image/png",
                             const std::string& name = "picture.png") {
    return Part(type, "base64", Base64(bytes),
                "Content-Disposition: attachment; filename=\"" + name + "\"\n");
}

inline std::string TextPart(const std::string& text) {
    return Part("text/plain; charset=us-ascii", "7bit", text + "\n");
}

inline std::string Multipart(const std::string& boundary, const std::vector<std::string>& parts,
                             const std::string& subtype = "mixed") {
    std::string text = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary +
                       "\"\n\n";
    // The LF after a part belongs to the next delimiter, so a binary body keeps its exact length.
    // Nested multiparts need a boundary of their own, or the inner delimiters would end the outer
    // part.
    for (const std::string& part : parts) text += "--" + boundary + "\n" + part + "\n";
    return text + "--" + boundary + "--\n";
}

inline std::string Forwarded(const std::string& message) {
    return "Content-Type: message/rfc822\n\n" + message;
}

// A whole message: a few headers, then the MIME entity (its own headers and body).
inline std::string Message(const std::string& id, const std::string& entity) {
    // No blank line follows MIME-Version, as the entity opens with headers that continue this
    // block.
    return "From: someone@example.invalid\nTo: you@example.invalid\nSubject: test " + id +
           "\nMessage-ID: <" + id + "@example.invalid>\nMIME-Version: 1.0\n" + entity;
}

inline std::string ToCrlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string Mbox(const std::vector<std::string>& messages) {
    std::string text;
    // The added LF leaves a blank line before the next envelope line. Body lines starting with
    // "From " are not escaped here; the caller does that.
    for (const std::string& message : messages)
        text += "From someone@example.invalid Thu Jan  1 00:00:00 2026\n" + message + "\n";
    return text;
}

}  // namespace mailtext
