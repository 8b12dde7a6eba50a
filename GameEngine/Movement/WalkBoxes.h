// The walkable area of a scene ("wbox"): a triangle mesh with adjacency and,
// per corner, the inward direction that keeps a walker of some radius off the
// borders. Loads rebuild everything derived; path finding walks the adjacency.
#pragma once

#include <cstdint>
#include <vector>

#include "Containers/DCArray.h"
#include "Containers/SArray.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaOperations.h"

class BoundingBox;
class MetaStream;
class Plane;
class Transform;
class WalkPath;

class WalkBoxes {
public:
    // Triangle flag bits; every other bit is kept as loaded.
    enum {
        eTriVisited = 0x10,    // expanded by the current path search
        eTriDisabled = 0x20,   // switched off: not walkable
        eTriBad = 0x40,        // degenerate, found by UpdateAll
        eTriClosed = eTriDisabled | eTriBad,
    };
    // Edge flag bit (not serialized): the edge has a triangle across it.
    enum { eEdgeHasNeighbour = 0x2 };

    struct Edge {
        Flags mEdgeFlags;
        int   mV1 = -1;
        int   mV2 = -1;
        int   mEdgeDest = -1;
        int   mEdgeDestEdge = -1;
        int   mEdgeDir = -1;
        float mMaxRadius = 0.0f;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct Tri {
        Flags                mFlags;
        int                  mNormal = -1;
        int                  mQuadBuddy = -1;
        float                mMaxRadius = 0.0f;
        SArray<int, 3>       mVerts;
        SArray<Edge, 3>      mEdgeInfo;
        SArray<int, 3>       mVertOffsets;
        SArray<float, 3>     mVertScales;
        Tri();
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct Vert {
        Flags   mFlags;
        Vector3 mPos;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct Quad {
        SArray<int, 4> mVerts;
        Quad();
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // Building.
    int  AddVert(const Vector3& pos, bool noReuse);
    int  AddNormal(const Vector3& dir);
    int  AddTri(Vector3 a, const Vector3& b, const Vector3& c, bool noReuse);
    // Rebuilds normals, edge directions, adjacency and corner offsets.
    void UpdateAll();

    // Topology. A triangle or edge out of range gives -1, the empty plane or
    // the zero vector; enabling and the queries ignore it.
    bool  IsValidTri(int tri) const { return tri >= 0 && tri < mTris.GetSize(); }
    int   GetTriEdgeStartIndex(int tri, int edge) const;
    int   GetTriEdgeEndIndex(int tri, int edge) const;
    Plane GetTriPlane(int tri) const;
    // The corner of slot k of a triangle moved inward for a walker of radius r.
    Vector3 GetShrunkCorner(int tri, int slot, float r) const;

    // Enabling.
    void EnableAllTris();
    void DisableTri(int tri, bool disable);
    void SetTrisIntersectingEnabled(const BoundingBox& box, const Transform& xf, bool enable);

    // Queries.
    bool    GetPointOnTri(int tri, const Vector3& p, float radius, Vector3* out) const;
    int     GetTriangleContainingPoint(const Vector3& p) const;
    bool    GetPointOnWalkBoxes(const Vector3& p, float radius, Vector3* out, bool includeDisabled,
                                float height) const;
    bool    IntersectsWalkBoxes(const Vector3& origin, Vector3 dir, float radius, Vector3* out,
                                bool includeDisabled, float height) const;
    Vector3 GetGatePoint(int tri, int edge, float radius, const Vector3& from, const Vector3& to) const;

    // Path finding: a route for a walker of the radius from start to dest;
    // with retry, a route to the reachable point nearest dest when dest is
    // out of reach.
    bool FindPath(const Vector3& start, const Vector3& dest, float radius, WalkPath& path, bool retry);

    // Corner data at the first and second end of an edge (UpdateAll's border
    // corrections).
    bool GetGateV1Info(int tri, int edge, float radius, int& triA, int& edgeA, int& triB, int& edgeB,
                       Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2, bool& side) const;
    bool GetGateV2Info(int tri, int edge, float radius, int& triA, int& edgeA, int& triB, int& edgeB,
                       Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2, bool& side) const;

    // The file. Reading refuses a file whose indices or positions are unusable.
    bool Serialize(MetaStream* stream);
    // A file's content is usable: every vertex index in range, every position finite.
    bool Validate(const char* context) const;
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_SetObjectName(void*, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    static void RegisterTypes();

    String            mName;
    DCArray<Tri>      mTris;
    DCArray<Vert>     mVerts;
    DCArray<Vector3>  mNormals;
    DCArray<Quad>     mQuads;

private:
    struct BorderIndex;
    // A directed gate edge shrunk by a radius at both ends, the part of a
    // gate point that does not depend on the search: kept per (triangle,
    // edge) and used while the edge's ends and the radius are still the same
    // bits (scripts move vertices without a rebuild).
    struct alignas(16) GateEdge {
        Vector3  mStart, mEnd;                // the ends it was made from
        Vector3  mFrom, mDir;                 // the shrunk edge: first end, end - first end
        float    mDirSquared = 0.0f;
        uint32_t mRadiusBits = 0xFFFFFFFFu;   // a NaN: no radius yet
    };
    const GateEdge& GetGateEdge(int tri, int edge, const Vector3& start, const Vector3& end, float radius);
    std::vector<GateEdge> mGateEdges;
    const Vector3& Pos(int tri, int slot) const { return mVerts[mTris[tri].mVerts[slot]].mPos; }
    int  AddTriWithoutUpdate(const Vector3& a, const Vector3& b, const Vector3& c, bool noReuse);
    void BuildAdjacency();
    // The gate scans of GetGateV1Info/GetGateV2Info; UpdateAll hands in an
    // index of the border edges at each vertex so that its pass stays linear.
    bool GetGateInfo(bool firstEnd, int tri, int edge, float radius, const BorderIndex* index, int& triA,
                     int& edgeA, int& triB, int& edgeB, Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2,
                     bool& side) const;
};
