// Octree_Triangles storage.
#include "Foundation/Octree_Triangles.h"

void Octree_Triangles::Clear() {
    mNumIndexBuffers = 0;
    mNodes.clear();
    mIndexBuffers.clear();
}
