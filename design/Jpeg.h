#pragma once
// JPEG pictures of the program (the start-up picture), decoded into RGB pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb; // width x height x 3, rows top to bottom
};

// False, with the picture left empty, for data that is not a readable JPEG.
bool DecodeJpeg(const uint8_t* data, size_t size, RgbPicture& picture);

// The start-up picture compiled into the program.
extern const uint8_t SplashPicture[];
extern const size_t SplashPictureSize;
