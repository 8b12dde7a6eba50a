// The mixed sample of a mesh object's vertex animation, for CPU skinning: the
// animation side owns the mixers, rendering reads the sample.
#pragma once

#include <vector>

#include "Foundation/Vector.h"

class RenderObject_Mesh;

// The mixed sample of the object's vertex animation `animation` (positions, or
// normals), one vector per vertex, and its contribution; false when it has no
// mixer or no sample.
bool MeshVertexAnimationSample(RenderObject_Mesh* object, int animation, bool normals, std::vector<Vector3>& samples,
                               float& contribution);
