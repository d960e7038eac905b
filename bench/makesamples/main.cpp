/*
 * Turns the command line into one WriteSampleFolder call with the default seed, so the same
 * arguments produce the same images again. Exit status 2 stands for bad arguments, 1 for an image
 * that could not be written.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SampleFolder.h"

// zorvane-synth FOLDER [COUNT [WIDTH HEIGHT]]: a folder of generated, labelled sample images.
int main(int argc, char** argv) {
    // argc == 4 is a WIDTH without a HEIGHT; the two come only as a pair.
    if (argc < 2 || argc == 4 || argc > 5) {
        std::fprintf(stderr, "usage: zorvane-synth FOLDER [COUNT [WIDTH HEIGHT]]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 300;
    const int width = argc > 3 ? std::atoi(argv[3]) : 400;
    const int height = argc > 4 ? std::atoi(argv[4]) : 300;
    // atoi gives 0 for text that is not a number, so that ends here too.
    if (count <= 0 || width < 16 || height < 16) {
        std::fprintf(stderr,
                     "zorvane-synth: COUNT must be positive and the size at least 16 x 16\n");
        return 2;
    }
    if (!zv::WriteSampleFolder(argv[1], count, width, height)) {
        std::fprintf(stderr, "zorvane-synth: cannot write images into %s\n", argv[1]);
        return 1;
    }
    std::printf("%d images of %d x %d written to %s\n", count, width, height, argv[1]);
    return 0;
}
