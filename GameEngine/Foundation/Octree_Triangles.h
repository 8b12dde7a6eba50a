// Octree_Triangles: the triangle octree of a mesh's triangle set. Each node has
// a box and up to eight children; a leaf names one index buffer listing the
// triangles (by number within the set) that touch its box. Its stream form
// (mNumIndexBuffers, then the nodes and index lists) is its own Serialize.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/BoundingBox.h"

class Octree_Triangles {
public:
    struct Node {
        BoundingBox mBox;
        int         mChildren[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // node indices, -1 for none
        int         mIndexBuffer = -1;  // index of the leaf's triangle list, -1 for none
    };

    // Constructs an empty octree: no nodes, no index buffers.
    Octree_Triangles() = default;

    bool IsEmpty() const { return mNodes.empty(); }
    void Clear();

    int                                mNumIndexBuffers = 0;
    std::vector<Node>                  mNodes;         // mNodes[0] is the root
    std::vector<std::vector<uint16_t>> mIndexBuffers;  // mNumIndexBuffers lists
};
