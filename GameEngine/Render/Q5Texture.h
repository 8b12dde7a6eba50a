// A texture resource ("d3dtx"). Until textures are built it has no content;
// the platform object holds one by handle.
#pragma once

class Q5Texture {};
