/*
 * Makes the three-channel, 8-bit pictures that tests compute on: noise, drawn shapes, a single
 * colour, and a copy placed inside a larger picture. Noise and shapes draw their numbers from a
 * generator seeded by the caller, so a test can ask for the same picture again.
 */
#include "tests/features/TestImages.h"

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace testimg {

cv::Mat Random(int width, int height, std::uint64_t seed) {
    cv::Mat image(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

cv::Mat Structured(int width, int height, std::uint64_t seed) {
    cv::RNG rng(seed);
    auto color = [&] {
        return cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
    };
    auto point = [&] { return cv::Point(rng.uniform(0, width), rng.uniform(0, height)); };
    cv::Mat image(height, width, CV_8UC3, color());
    // The upper bound is excluded, so thickness runs from -1 to 3, and -1 fills the box. Lines and
    // text start at 1 because a line needs a positive thickness.
    for (int i = 0; i < 6; ++i) cv::rectangle(image, point(), point(), color(), rng.uniform(-1, 4));
    for (int i = 0; i < 6; ++i) cv::line(image, point(), point(), color(), rng.uniform(1, 4));
    for (int i = 0; i < 3; ++i)
        cv::circle(image, point(), rng.uniform(1, 40), color(), rng.uniform(-1, 3));
    for (int i = 0; i < 5; ++i) {
        cv::putText(image, "SALE " + std::to_string(rng.uniform(0, 1000)), point(),
                    cv::FONT_HERSHEY_SIMPLEX, rng.uniform(0.3, 1.5), color(), rng.uniform(1, 3));
    }
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
    return cv::imdecode(jpeg, cv::IMREAD_COLOR);
}

cv::Mat InsidePaddedImage(const cv::Mat& image, cv::Mat& storage) {
    // Pure red and black stripes around the view: strong colours and strong edges.
    storage.create(image.rows + 6, image.cols + 7, CV_8UC3);
    for (int r = 0; r < storage.rows; ++r) {
        for (int c = 0; c < storage.cols; ++c)
            storage.at<cv::Vec3b>(r, c) = (c % 2 == 0) ? cv::Vec3b(0, 0, 255) : cv::Vec3b(0, 0, 0);
    }
    // The view starts 3 columns in and 2 rows down, which leaves 4 columns on the right and 4 rows
    // below. It shares the pixels of storage, and its rows lie 21 bytes further apart than its own
    // width needs.
    cv::Mat view = storage(cv::Rect(3, 2, image.cols, image.rows));
    // The image must be CV_8UC3 like the view; with another type copyTo would allocate new memory
    // and leave storage untouched.
    image.copyTo(view);
    return view;
}

cv::Mat Flat(int width, int height, const cv::Vec3b& bgr) {
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
}

}  // namespace testimg
