// Walk boxes: building, the rebuild of derived data, enabling, and the file.
#include "Movement/WalkBoxes.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Containers/MetaInitialize.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/Plane.h"
#include "Foundation/Transform.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/MetaStream.h"

namespace {

constexpr float kVertReuse2 = 1e-12f;          // squared distance under which AddVert reuses a vertex
constexpr float kNormalReuse2 = 1.0000001e-6f;  // squared distance under which AddNormal reuses an entry
constexpr float kBadDot = 0.99999f;
constexpr float kGateRadius = 0.01f;

// Finds the first (lowest-index) point within a squared distance of a query,
// as the linear reuse searches do, through a grid of cells at least as wide
// as the distance; points too large for the grid are searched linearly.
class PointIndex {
public:
    PointIndex(float cell, float reuse2) : mCell(cell), mReuse2(reuse2) {}

    int Find(const DCArrayNM<Vector3>& pts, const Vector3& p) const {
        int best = -1;
        auto consider = [&](int i) {
            if ((best < 0 || i < best) && pts[i].Distance2(p) < mReuse2) best = i;
        };
        for (int i : mOutside) consider(i);
        int64_t c[3];
        if (!CellOf(p, c)) return best;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = mCells.find(Key(c[0] + dx, c[1] + dy, c[2] + dz));
                    if (it != mCells.end())
                        for (int i : it->second) consider(i);
                }
        return best;
    }
    void Add(const Vector3& p, int i) {
        int64_t c[3];
        if (CellOf(p, c)) mCells[Key(c[0], c[1], c[2])].push_back(i);
        else if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) mOutside.push_back(i);
        // A non-finite point matches nothing, itself included.
    }

private:
    static constexpr double kLimit = 1e15;
    bool CellOf(const Vector3& p, int64_t* c) const {
        for (int k = 0; k < 3; ++k) {
            const double v = std::floor(double(p[k]) / double(mCell));
            if (!(std::fabs(v) < kLimit)) return false;
            c[k] = int64_t(v);
        }
        return true;
    }
    static uint64_t Key(int64_t x, int64_t y, int64_t z) {
        uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
    float mCell, mReuse2;
    // Cells are found by hash; a colliding hash only adds candidates.
    std::unordered_map<uint64_t, std::vector<int>> mCells;
    std::vector<int> mOutside;
};

// AddNormal through an index, for the rebuild's many lookups.
class IndexedNormals {
public:
    explicit IndexedNormals(DCArray<Vector3>& normals) : mNormals(normals), mIndex(0.002f, kNormalReuse2) {
        for (int i = 0; i < mNormals.GetSize(); ++i) mIndex.Add(mNormals[i], i);
    }
    int Add(const Vector3& dir) {
        const int found = mIndex.Find(mNormals, dir);
        if (found >= 0) return found;
        mNormals.Push_Back(dir);
        mIndex.Add(dir, mNormals.GetSize() - 1);
        return mNormals.GetSize() - 1;
    }

private:
    DCArray<Vector3>& mNormals;
    PointIndex        mIndex;
};

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Border edges (no neighbour) at each vertex, in (triangle, edge) order.
struct WalkBoxes::BorderIndex {
    struct Entry { int mTri, mEdge; };
    std::vector<std::vector<Entry>> mAtVert;
};

WalkBoxes::Tri::Tri() {
    for (int k = 0; k < 3; ++k) {
        mVerts[k] = 0;
        mVertOffsets[k] = 0;
        mVertScales[k] = 0.0f;
    }
}

WalkBoxes::Quad::Quad() {
    for (int k = 0; k < 4; ++k) mVerts[k] = 0;
}

// Building.

int WalkBoxes::AddVert(const Vector3& pos, bool noReuse) {
    if (!noReuse)
        for (int i = 0; i < mVerts.GetSize(); ++i)
            if (mVerts[i].mPos.Distance2(pos) < kVertReuse2) return i;
    Vert& v = mVerts.Push_Back();
    v.mPos = pos;
    return mVerts.GetSize() - 1;
}

int WalkBoxes::AddNormal(const Vector3& dir) {
    for (int i = 0; i < mNormals.GetSize(); ++i)
        if (mNormals[i].Distance2(dir) < kNormalReuse2) return i;
    mNormals.Push_Back(dir);
    return mNormals.GetSize() - 1;
}

int WalkBoxes::AddTriWithoutUpdate(const Vector3& a, const Vector3& b, const Vector3& c, bool noReuse) {
    Tri t;
    t.mVerts[0] = AddVert(a, noReuse);
    t.mVerts[1] = AddVert(b, noReuse);
    t.mVerts[2] = AddVert(c, noReuse);
    mTris.Push_Back(t);
    return mTris.GetSize() - 1;
}

int WalkBoxes::AddTri(Vector3 a, const Vector3& b, const Vector3& c, bool noReuse) {
    const int t = AddTriWithoutUpdate(a, b, c, noReuse);
    UpdateAll();
    return t;
}

// Topology.

int WalkBoxes::GetTriEdgeStartIndex(int tri, int edge) const {
    if (!IsValidTri(tri) || edge < 0 || edge > 2) return -1;
    return mTris[tri].mVerts[edge];
}

int WalkBoxes::GetTriEdgeEndIndex(int tri, int edge) const {
    if (!IsValidTri(tri) || edge < 0 || edge > 2) return -1;
    return mTris[tri].mVerts[(edge + 1) % 3];
}

Plane WalkBoxes::GetTriPlane(int tri) const {
    if (!IsValidTri(tri) || mTris[tri].mNormal < 0 || mTris[tri].mNormal >= mNormals.GetSize()) return Plane();
    const Vector3& n = mNormals[mTris[tri].mNormal];
    return Plane(n, -Dot(n, Pos(tri, 0)));
}

Vector3 WalkBoxes::GetShrunkCorner(int tri, int slot, float r) const {
    if (!IsValidTri(tri) || slot < 0 || slot > 2) return Vector3();
    const Tri& t = mTris[tri];
    // Radius 0 is the corner itself, also where a degenerate corner has an
    // infinite scale.
    const int offset = t.mVertOffsets[slot];
    if (r == 0.0f || offset < 0 || offset >= mNormals.GetSize()) return Pos(tri, slot);   // also before any rebuild
    return Pos(tri, slot) + mNormals[offset] * (r * t.mVertScales[slot]);
}

// The rebuild.

void WalkBoxes::BuildAdjacency() {
    // Edges by their vertex pair, each list in (triangle, edge) order, so the
    // last entry of another triangle is the match a full pairwise scan keeps.
    struct EdgeRef { int mTri, mEdge; };
    std::unordered_map<uint64_t, std::vector<EdgeRef>> edges;
    auto key = [](int a, int b) {
        if (a > b) std::swap(a, b);
        return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
    };
    const int n = mTris.GetSize();
    for (int u = 0; u < n; ++u)
        for (int j = 0; j < 3; ++j)
            edges[key(GetTriEdgeStartIndex(u, j), GetTriEdgeEndIndex(u, j))].push_back({u, j});
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            Edge& e = mTris[t].mEdgeInfo[k];
            e.mEdgeFlags.Clear(eEdgeHasNeighbour);
            e.mEdgeDest = -1;
            const std::vector<EdgeRef>& same = edges[key(GetTriEdgeStartIndex(t, k), GetTriEdgeEndIndex(t, k))];
            for (auto it = same.rbegin(); it != same.rend(); ++it)
                if (it->mTri != t) {
                    e.mEdgeDest = it->mTri;
                    e.mEdgeDestEdge = it->mEdge;
                    e.mEdgeFlags.Set(eEdgeHasNeighbour);
                    break;
                }
        }
}

void WalkBoxes::UpdateAll() {
    mNormals.Clear();
    IndexedNormals normals(mNormals);
    const int n = mTris.GetSize();
    for (int t = 0; t < n; ++t) {
        Tri& tri = mTris[t];
        const Vector3 e1 = (Pos(t, 1) - Pos(t, 0)).Normalized();
        const Vector3 e2 = (Pos(t, 2) - Pos(t, 0)).Normalized();
        tri.mNormal = normals.Add((e1 ^ e2).Normalized());
        if (Dot(e1, e2) >= kBadDot) {
            ConsoleMessage(0) << "Walkboxes have bad triangle (#" << t << ")\n";
            tri.mFlags.Set(eTriBad);
        } else {
            tri.mFlags.Clear(eTriBad);
        }
        for (int k = 0; k < 3; ++k)
            tri.mEdgeInfo[k].mEdgeDir = normals.Add(
                (mVerts[GetTriEdgeEndIndex(t, k)].mPos - mVerts[GetTriEdgeStartIndex(t, k)].mPos).Normalized());
    }
    BuildAdjacency();
    for (int t = 0; t < n; ++t) {
        Tri& tri = mTris[t];
        for (int k = 0; k < 3; ++k) {
            tri.mEdgeInfo[k].mV1 = tri.mVerts[k];
            tri.mEdgeInfo[k].mV2 = tri.mVerts[(k + 1) % 3];
            const Vector3 a = (Pos(t, (k + 1) % 3) - Pos(t, k)).Normalized();
            const Vector3 b = (Pos(t, (k + 2) % 3) - Pos(t, k)).Normalized();
            // Rounding may take the dot product of parallel directions past 1.
            const float angle = std::acos(Clamp(Dot(a, b), -1.0f, 1.0f));
            tri.mVertOffsets[k] = normals.Add((a + b).Normalized());
            tri.mVertScales[k] = 1.0f / std::sin(angle * 0.5f);
        }
    }

    // Border corrections, all computed from the corners above.
    BorderIndex index;
    index.mAtVert.resize(size_t(mVerts.GetSize()));
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            const Edge& e = mTris[t].mEdgeInfo[k];
            if (e.mEdgeFlags.Test(eEdgeHasNeighbour)) continue;
            index.mAtVert[size_t(e.mV1)].push_back({t, k});
            if (e.mV2 != e.mV1) index.mAtVert[size_t(e.mV2)].push_back({t, k});
        }
    std::vector<int> offsets(size_t(n) * 3);
    std::vector<float> scales(size_t(n) * 3);
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            offsets[size_t(t) * 3 + k] = mTris[t].mVertOffsets[k];
            scales[size_t(t) * 3 + k] = mTris[t].mVertScales[k];
        }
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            for (int end = 0; end < 2; ++end) {
                int triA, edgeA, triB, edgeB;
                Vector3 a1, a2, b1, b2;
                bool side;
                if (!GetGateInfo(end == 0, t, k, kGateRadius, &index, triA, edgeA, triB, edgeB, a1, a2, b1, b2,
                                 side))
                    continue;
                const int slot = end == 0 ? k : (k + 1) % 3;
                const Vector3 da = a1 - a2, db = b1 - b2;
                Vector3 x;
                if ((da ^ db).LengthSquared() <= 1e-6f * da.LengthSquared() * db.LengthSquared()) {
                    // Border edges in one line, within a thousandth of a radian
                    // (a vertex along a straight wall): the inset lines have no
                    // crossing, or one far off made of rounding, so the corner
                    // moves straight onto the inset line.
                    const Vector3 u = da.Normalized();
                    x = a2 + u * Dot(Pos(t, slot) - a2, u);
                } else {
                    SegSegNearestPoints(a2, a2 + da * 1000.0f, b2, b2 + db * 1000.0f, &x, nullptr);
                }
                const Vector3 d = x - Pos(t, slot);
                const float len = d.Length();
                // A corner that does not move keeps its zero direction, scale 0.
                offsets[size_t(t) * 3 + slot] = normals.Add(d.Normalized());
                scales[size_t(t) * 3 + slot] = len / kGateRadius;
            }
    for (int t = 0; t < n; ++t) {
        for (int k = 0; k < 3; ++k) {
            mTris[t].mVertOffsets[k] = offsets[size_t(t) * 3 + k];
            mTris[t].mVertScales[k] = scales[size_t(t) * 3 + k];
        }
        mTris[t].mMaxRadius = 100000.0f;
    }
}

// Gate corner data.

bool WalkBoxes::GetGateV1Info(int tri, int edge, float radius, int& triA, int& edgeA, int& triB, int& edgeB,
                              Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2, bool& side) const {
    return GetGateInfo(true, tri, edge, radius, nullptr, triA, edgeA, triB, edgeB, a1, a2, b1, b2, side);
}

bool WalkBoxes::GetGateV2Info(int tri, int edge, float radius, int& triA, int& edgeA, int& triB, int& edgeB,
                              Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2, bool& side) const {
    return GetGateInfo(false, tri, edge, radius, nullptr, triA, edgeA, triB, edgeB, a1, a2, b1, b2, side);
}

bool WalkBoxes::GetGateInfo(bool firstEnd, int t, int e, float r, const BorderIndex* index, int& triA, int& edgeA,
                            int& triB, int& edgeB, Vector3& a1, Vector3& a2, Vector3& b1, Vector3& b2,
                            bool& side) const {
    if (!IsValidTri(t) || e < 0 || e > 2) return false;
    if (!mTris[t].mEdgeInfo[e].mEdgeFlags.Test(eEdgeHasNeighbour)) return false;
    triA = edgeA = triB = edgeB = -1;
    const int v = firstEnd ? GetTriEdgeStartIndex(t, e) : GetTriEdgeEndIndex(t, e);

    // The first border edge at v is A; B is the first border edge at v of the
    // last triangle that has one (the rest of A's own triangle included).
    if (index) {
        if (v < 0 || size_t(v) >= index->mAtVert.size()) return false;
        const auto& at = index->mAtVert[size_t(v)];
        if (at.size() < 2) return false;
        triA = at[0].mTri;
        edgeA = at[0].mEdge;
        const int last = at.back().mTri;
        if (last != triA) {
            size_t i = at.size() - 1;
            while (i > 0 && at[i - 1].mTri == last) --i;
            triB = at[i].mTri;
            edgeB = at[i].mEdge;
        } else {
            triB = at[1].mTri;
            edgeB = at[1].mEdge;
        }
    } else {
        for (int i = 0; i < mTris.GetSize(); ++i)
            for (int j = 0; j < 3; ++j) {
                const Edge& x = mTris[i].mEdgeInfo[j];
                if (x.mEdgeFlags.Test(eEdgeHasNeighbour) || (x.mV1 != v && x.mV2 != v)) continue;
                if (triA < 0) {
                    triA = i;
                    edgeA = j;
                } else {
                    triB = i;
                    edgeB = j;
                    break;
                }
            }
    }
    if (triA < 0 || triB < 0) return false;

    auto corners = [&](int ti, int ei, Vector3& at, Vector3& other) {
        const int s0 = ei, s1 = (ei + 1) % 3;
        const bool first = mTris[ti].mVerts[s0] == v;
        at = GetShrunkCorner(ti, first ? s0 : s1, r);
        other = GetShrunkCorner(ti, first ? s1 : s0, r);
    };
    corners(triA, edgeA, a1, a2);
    corners(triB, edgeB, b1, b2);
    auto exchange = [&] {
        std::swap(triA, triB);
        std::swap(edgeA, edgeB);
        std::swap(a1, b1);
        std::swap(a2, b2);
    };

    if (triA == t) {
        if (triB == t) exchange();
    } else if (triB == t) {
        exchange();
    } else {
        const Tri& tri = mTris[t];
        const Vector3& V = mVerts[v].mPos;
        const Vector3 dir1 = firstEnd ? mVerts[tri.mEdgeInfo[e].mV2].mPos - V : mVerts[tri.mEdgeInfo[e].mV1].mPos - V;
        const Vector3 dir2 = firstEnd ? mVerts[tri.mEdgeInfo[(e + 2) % 3].mV1].mPos - V
                                      : mVerts[tri.mEdgeInfo[(e + 1) % 3].mV2].mPos - V;
        const Vector3 l1 = V + dir1.Normalized(10000.0f);
        const Vector3 l2 = V + dir2.Normalized(10000.0f);
        const Vector3 m = a2 + (a1 - a2).Normalized(10000.0f);
        Vector3 x1, x2;
        SegSegNearestPoints(V, l1, a2, m, &x1, nullptr);
        SegSegNearestPoints(V, l2, a2, m, &x2, nullptr);
        const float d1 = x1.Distance2(V), d2 = x2.Distance2(V);
        const bool keep = firstEnd ? (d1 < 0.001f || (d2 > 0.001f && a2.Distance(x1) > a2.Distance(x2)))
                                   : (d1 >= 0.001f && d2 > 0.001f && a1.Distance(x1) > a1.Distance(x2));
        if (!keep) exchange();
    }
    const float s = Dot((a2 - a1) ^ (b2 - b1), mNormals[mTris[t].mNormal]);
    side = firstEnd ? s < 0.0f : s > 0.0f;
    return true;
}

// Enabling.

void WalkBoxes::EnableAllTris() {
    for (Tri& t : mTris) t.mFlags.Clear(eTriDisabled);
}

void WalkBoxes::DisableTri(int tri, bool disable) {
    if (!IsValidTri(tri)) return;
    if (disable) mTris[tri].mFlags.Set(eTriDisabled);
    else mTris[tri].mFlags.Clear(eTriDisabled);
}

void WalkBoxes::SetTrisIntersectingEnabled(const BoundingBox& box, const Transform& xf, bool enable) {
    for (int t = 0; t < mTris.GetSize(); ++t) {
        const Vector3 a = Pos(t, 0) / xf, b = Pos(t, 1) / xf, c = Pos(t, 2) / xf;
        if (!box.CollideWithTriangle(a, b, c)) continue;
        if (enable) mTris[t].mFlags.Clear(eTriDisabled);
        else mTris[t].mFlags.Set(eTriDisabled);
    }
}

// The file.

bool WalkBoxes::Validate(const char* context) const {
    const int nv = mVerts.GetSize();
    for (int i = 0; i < nv; ++i)
        if (!IsFinite(mVerts[i].mPos)) {
            ConsoleMessage(0) << context << ": vertex " << i << " has no finite position\n";
            return false;
        }
    for (int t = 0; t < mTris.GetSize(); ++t)
        for (int k = 0; k < 3; ++k)
            if (mTris[t].mVerts[k] < 0 || mTris[t].mVerts[k] >= nv) {
                ConsoleMessage(0) << context << ": triangle " << t << " names vertex " << mTris[t].mVerts[k]
                                  << " of " << nv << "\n";
                return false;
            }
    for (int q = 0; q < mQuads.GetSize(); ++q)
        for (int k = 0; k < 4; ++k)
            if (mQuads[q].mVerts[k] < 0 || mQuads[q].mVerts[k] >= nv) {
                ConsoleMessage(0) << context << ": quad " << q << " names vertex " << mQuads[q].mVerts[k] << " of "
                                  << nv << "\n";
                return false;
            }
    return true;
}

bool WalkBoxes::Serialize(MetaStream* stream) {
    MetaClassDescription* desc = MetaClassDescription_Typed<WalkBoxes>::GetMetaClassDescription();
    const bool reading = stream->IsRead();
    // Checked both ways with the same rules: an object that fails them would
    // make a file that this reader refuses, so it is not written.
    if (!reading && !Validate("WalkBoxes::Serialize")) return false;
    if (Meta::MetaOperation_Serialize(this, desc, nullptr, stream) != eMetaOp_Succeed || stream->GetErrorBits()) {
        ConsoleMessage(0) << "WalkBoxes::Serialize: \"" << stream->GetName()
                          << (reading ? "\" does not read\n" : "\" cannot be written\n");
        return false;
    }
    if (reading && !Validate("WalkBoxes::Serialize")) return false;
    // Quads become triangle pairs sharing the q1-q2 edge; one rebuild at the
    // end gives what a rebuild after every triangle would.
    for (int q = 0; q < mQuads.GetSize(); ++q) {
        const Quad qd = mQuads[q];
        const Vector3 p0 = mVerts[qd.mVerts[0]].mPos, p1 = mVerts[qd.mVerts[1]].mPos;
        const Vector3 p2 = mVerts[qd.mVerts[2]].mPos, p3 = mVerts[qd.mVerts[3]].mPos;
        AddTriWithoutUpdate(p0, p1, p2, false);
        AddTriWithoutUpdate(p3, p2, p1, false);
    }
    mQuads.Clear();
    if (reading) mName = stream->GetName();
    UpdateAll();
    return true;
}

MetaOpResult WalkBoxes::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<WalkBoxes*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult WalkBoxes::MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void* pUserData) {
    if (const String* name = static_cast<const String*>(pUserData)) static_cast<WalkBoxes*>(pObj)->mName = *name;
    return eMetaOp_Succeed;
}

// Registration.

void WalkBoxes::Edge::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER_FLAGS(pDesc, Edge, mEdgeFlags, MetaMemberFlag_NotSerialized);
    META_MEMBER(pDesc, Edge, mV1);
    META_MEMBER(pDesc, Edge, mV2);
    META_MEMBER(pDesc, Edge, mEdgeDest);
    META_MEMBER(pDesc, Edge, mEdgeDestEdge);
    META_MEMBER(pDesc, Edge, mEdgeDir);
    META_MEMBER(pDesc, Edge, mMaxRadius);
}

void WalkBoxes::Tri::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Tri, mFlags);
    META_MEMBER(pDesc, Tri, mNormal);
    META_MEMBER(pDesc, Tri, mQuadBuddy);
    META_MEMBER(pDesc, Tri, mMaxRadius);
    META_MEMBER(pDesc, Tri, mVerts);
    META_MEMBER(pDesc, Tri, mEdgeInfo);
    META_MEMBER(pDesc, Tri, mVertOffsets);
    META_MEMBER(pDesc, Tri, mVertScales);
}

void WalkBoxes::Vert::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Vert, mFlags);
    META_MEMBER(pDesc, Vert, mPos);
}

void WalkBoxes::Quad::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Quad, mVerts);
}

void WalkBoxes::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "wbox";
    META_MEMBER(pDesc, WalkBoxes, mName);
    META_MEMBER(pDesc, WalkBoxes, mTris);
    META_MEMBER(pDesc, WalkBoxes, mVerts);
    META_MEMBER(pDesc, WalkBoxes, mNormals);
    META_MEMBER(pDesc, WalkBoxes, mQuads);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
}

void WalkBoxes::RegisterTypes() {
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration([] {
        MetaClassDescription_Typed<WalkBoxes>::GetMetaClassDescription();
        MetaClassDescription_Typed<WalkBoxes::Tri>::GetMetaClassDescription();
        MetaClassDescription_Typed<WalkBoxes::Edge>::GetMetaClassDescription();
        MetaClassDescription_Typed<WalkBoxes::Vert>::GetMetaClassDescription();
        MetaClassDescription_Typed<WalkBoxes::Quad>::GetMetaClassDescription();
        MetaClassDescription_Typed<Handle<WalkBoxes>>::GetMetaClassDescription();
        MetaClassDescription_Typed<HandleLock<WalkBoxes>>::GetMetaClassDescription();
    });
}
