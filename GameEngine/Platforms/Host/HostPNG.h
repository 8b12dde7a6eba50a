// PNG files of captured frames, written with libpng.
#pragma once

#include <vector>

#include "Foundation/String.h"

// Writes 8-bit RGBA rows (top row first); false when the file cannot be written.
bool HostPNG_Write(const String& path, int width, int height, const unsigned char* rgba);

// Reads a PNG as 8-bit RGBA rows (top row first); false for a missing or damaged file.
bool HostPNG_Read(const String& path, int& width, int& height, std::vector<unsigned char>& rgba);
