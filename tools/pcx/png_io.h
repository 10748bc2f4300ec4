// Indexed PNG pictures through libpng: what topng writes and frompng reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcxtool {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitDepth = 8;                 // 4 for up to 16 colours, else 8 (when writing)
    std::vector<uint8_t> palette;     // 8-bit red, green, blue, entries * 3 bytes
    std::vector<uint8_t> indices;     // width * height colour indices, rows top down
    int Entries() const { return static_cast<int>(palette.size() / 3); }
};

// Writes the picture as an indexed PNG. False with *error a phrase on failure.
bool WriteIndexedPng(std::FILE* file, const IndexedImage& image, std::string* error);

// Reads an indexed PNG from the file's bytes. Any other kind of PNG is refused with a phrase
// saying what it is and what would be needed.
bool ReadIndexedPng(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string* error);

}  // namespace pcxtool
