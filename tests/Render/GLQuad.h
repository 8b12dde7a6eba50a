// Test drawing without the render device: a headless ES 2.0 surface, a
// textured quad and a plain coloured triangle through tiny GLSL programs.
#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

#include "Shell/EAGLView.h"
#include "Platforms/Host/HostDisplay.h"

namespace GLQuad {

// The shell's view on a headless ES 2.0 surface of the given size, with the
// engine's GL table loaded for it (null when none can be made).
std::unique_ptr<EAGLView> MakeView(int width, int height, const String& captureDir = String());

// Draws the bound 2D texture over the whole viewport, texture row 0 at the top.
void DrawTexture(unsigned texture);

// Draws triangles from the bound GL_ARRAY_BUFFER (or client memory when
// vertices is not null): 3 floats of clip-space position at offset 0 and 4
// unsigned bytes of colour at colourOffset, stride bytes per vertex.
void DrawColoured(int count, int stride, int colourOffset, const void* vertices = nullptr);
// The same program and attributes, left set for a draw by the caller; then EndColoured.
unsigned BeginColoured(int stride, int colourOffset, const void* vertices = nullptr);
void EndColoured(unsigned program);

// Reads a level through Mesa: uploads it compressed, draws it at its size
// with nearest filtering, reads the pixels (top row = texture row 0).
std::vector<unsigned char> DecodeWithGL(HostDisplay& display, unsigned internalFormat, int width, int height,
                                        const void* data, int size);

// Each k x k square of an RGBA image averaged into one pixel.
std::vector<unsigned char> BoxFilter(const std::vector<unsigned char>& rgba, int width, int height, int k);

// Peak signal-to-noise ratio of the RGB channels of two RGBA images, in dB.
double PSNR(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

}  // namespace GLQuad
