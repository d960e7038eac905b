#include <string>
#include <vector>

#include "CliRunner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args);
}
