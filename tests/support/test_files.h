// Whole files read and written by the tests that run the real programs, and the pattern image
// they load into the virtual radio.
#pragma once

#include <cstddef>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "image/eep.h"

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An image in which every block differs from every other.
inline eep pattern_image(unsigned seed)
{
    eep image;
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < sizeof image; ++i) {
        image_bytes(image)[i] = static_cast<u8>(random());
    }
    return image;
}
