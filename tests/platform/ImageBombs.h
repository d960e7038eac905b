#pragma once
#include <string>
#include <vector>

// Small files, one per format the loader accepts, whose header claims an image of kBombWidth x
// kBombHeight pixels and which carry (almost) no pixel data: a loader that decodes before it
// checks the size either spends the memory or fails to decode, instead of refusing them.
inline constexpr int kBombWidth = 3000;
inline constexpr int kBombHeight = 2000;

struct ImageBomb {
    std::string name;
    std::vector<unsigned char> bytes;
};

std::vector<ImageBomb> MakeImageBombs();
