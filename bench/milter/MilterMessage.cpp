// Writes the benchmark's message: one 800 x 600 JPEG (an image of the sample generator,
// resized) in a multipart message with CRLF lines, as it comes over SMTP.
//   bench_milter_message SOURCE.jpg OUT.eml
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "report/Base64.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_milter_message SOURCE.jpg OUT.eml\n");
        return 2;
    }
    const cv::Mat source = cv::imread(argv[1]);
    if (source.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    cv::Mat picture;
    // The source is stretched to exactly 800 x 600 whatever its proportions, so the picture's
    // dimensions do not depend on the file given.
    cv::resize(source, picture, cv::Size(800, 600));
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
    const std::string base64 = zv::EncodeBase64(jpeg);
    std::string body;
    // Cuts the text into lines of 76 characters; substr shortens the last one, so 100 characters
    // become lines of 76 and 24. Every line ends in CRLF, which also puts the closing boundary at
    // the start of its own line.
    for (std::size_t at = 0; at < base64.size(); at += 76) body += base64.substr(at, 76) + "\r\n";
    // Binary mode keeps the CRLF pairs as written where text mode would translate newlines.
    std::ofstream out(argv[2], std::ios::binary);
    out << "From: sender@example.org\r\nTo: b@example.net\r\nSubject: offer\r\n"
           "Date: Fri, 18 Dec 2026 08:00:00 +0000\r\nMessage-ID: <bench@zorvane.test>\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain\r\n\r\nSee the picture.\r\n--b\r\n"
           "Content-Type: image/jpeg\r\nContent-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"offer.jpg\"\r\n\r\n"
        << body << "--b--\r\n";
    // A failed open leaves the stream in its failed state through all the writes, so it is
    // reported here as well.
    return out ? 0 : 1;
}
