// The mesh reader: the members, then the stream section: the index buffer and
// the vertex streams (raw or bit-packed) interleaved into the main buffer in
// the layout of the GL version and skinning case, with the checks that keep
// every count and index from the file inside the buffers it addresses.
//
// The streams are decoded straight into the main GL buffer where GL's locks
// write in place, else into a plain-memory copy that goes to GL in one upload
// at the end. With job workers, a large packed mesh decodes its streams side
// by side on them (SharedRead); every GL call stays on the reading thread.
#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Foundation/ConsoleBase.h"
#include "Foundation/Geometry.h"
#include "Foundation/JobShares.h"
#include "Foundation/Octree_Triangles.h"
#include "Foundation/TempBuffer.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DMesh.h"
#include "Render/MeshPrediction.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/VertexConvert.h"

// What this file needs of the layers above it.
static D3DMesh::Services& Above() { return GetRenderServices().mMesh; }

static_assert(sizeof(Vector3) == 12, "positions are copied as packed floats");

namespace {

constexpr const char* kWho = "D3DMesh::MetaOperation_Serialize";
// Far above any mesh a 16-bit index buffer can draw, and small enough that a
// small packed file (a bit a vertex) cannot make the reader take much memory.
constexpr int kMaxVertices = 1 << 21;
constexpr int kMaxVertexSize = 256;

// The triangle-set read in progress: after an octree (whose stored form is not
// known) the rest of the array's block is skipped and later sets are not read.
struct SetReading {
    const MetaStream* mpStream = nullptr;
    int mRead = 0;
    bool mbSkipped = false;
};
thread_local SetReading* tSetReading = nullptr;

bool Fail(MetaStream& s, const String& what) {
    ConsoleMessage(0) << kWho << ": " << s.GetName() << ": " << what << "\n";
    return false;
}

// Where a vertex component lives: buffer 0 main, 1 skinning source, -1 absent.
struct Slot {
    int mBuffer = -1;
    int mOffset = 0;
    int mCount = 0;
    int mType = eVCT_None;
};

struct Layout {
    Slot mSlots[eVertexStream_Count];
    int mMainSize = 0;     // before rounding up to 4
    int mSourceSize = 0;   // 0: no skinning-source buffer
    int mMainUsage = eVBUsage_Static;

    void Put(int stream, int buffer, int offset, int count, int type) { mSlots[stream] = {buffer, offset, count, type}; }
};

Layout BuildLayout(const D3DMesh& m, bool gl2) {
    Layout l;
    const uint32_t f = m.mFlags.mFlags;
    const bool toon = m.mbToonRendering;
    const bool skinned = f & (D3DMesh::eHasBlendWeights | D3DMesh::eHasBlendIndices);
    const bool cpuSkinning = skinned && m.mSkinningData.GetSize() > 0;
    l.mMainUsage = !gl2 && toon && m.mSkinningData.GetSize() == 0 ? eVBUsage_Memory : eVBUsage_Static;
    const int alphaCount = gl2 ? 1 : 4, alphaType = gl2 ? eVCT_Float : eVCT_UByte;
    int off = 0;
    auto extras = [&](bool alpha, bool uv1) {
        if (alpha && (f & D3DMesh::eHasVertexAlpha) && !toon) {
            l.Put(eVertexStream_Color, 0, off, alphaCount, alphaType);
            off += 4;
        }
        if (f & D3DMesh::eHasUV0) {
            l.Put(eVertexStream_UV0, 0, off, 2, eVCT_Short);
            off += 4;
        }
        if (uv1 && (f & D3DMesh::eHasUV1)) {
            l.Put(eVertexStream_UV1, 0, off, 2, eVCT_Short);
            off += 4;
        }
    };
    if (skinned && !cpuSkinning) {
        l.Put(eVertexStream_Position, 0, 0, 3, eVCT_Float);
        l.Put(eVertexStream_Normal, 0, 12, 3, eVCT_Byte);
        l.Put(eVertexStream_Tangent, 0, 16, 3, eVCT_Byte);
        l.Put(eVertexStream_BlendIndex, 0, 20, 1, eVCT_Float);
        off = 24;
        extras(true, true);
    } else if (cpuSkinning) {
        l.Put(eVertexStream_Position, 1, 0, 3, eVCT_Float);
        if (toon && gl2) {
            l.Put(eVertexStream_Normal, 1, 16, 3, eVCT_Byte);
            l.Put(eVertexStream_Normal2, 1, 20, 3, eVCT_Byte);
            l.Put(eVertexStream_BlendWeight, 1, 24, 2, eVCT_Float);
            l.mSourceSize = 32;
        } else if (toon) {
            l.Put(eVertexStream_Normal2, 1, 12, 3, eVCT_Byte);
            l.Put(eVertexStream_BlendWeight, 1, 16, 2, eVCT_Float);
            l.mSourceSize = 24;
        } else if (f & D3DMesh::eHasTangents) {
            l.Put(eVertexStream_Normal, 1, 16, 3, eVCT_Byte);
            l.Put(eVertexStream_Tangent, 1, 20, 3, eVCT_Byte);
            l.Put(eVertexStream_BlendWeight, 1, 24, 2, eVCT_Float);
            l.mSourceSize = 32;
        } else {
            l.Put(eVertexStream_Normal, 1, 12, 3, eVCT_Byte);
            l.Put(eVertexStream_BlendWeight, 1, 16, 2, eVCT_Float);
            l.mSourceSize = 24;
        }
        off = 0;
        extras(true, true);
    } else {
        if (toon && !gl2) {
            l.Put(eVertexStream_Position, 0, 0, 3, eVCT_Short);
            off = 6;
        } else {
            l.Put(eVertexStream_Position, 0, 0, 3, eVCT_Float);
            off = 12;
        }
        auto put = [&](int stream, bool when, int count, int type) {
            if (!when) return;
            l.Put(stream, 0, off, count, type);
            off += 4;
        };
        put(eVertexStream_Normal, f & D3DMesh::eHasNormals, 3, eVCT_Byte);
        put(eVertexStream_Normal2, (f & D3DMesh::eHasNormals2) && toon, 3, eVCT_Byte);
        put(eVertexStream_Color, (f & D3DMesh::eHasVertexAlpha) && !toon, alphaCount, alphaType);
        put(eVertexStream_UV0, f & D3DMesh::eHasUV0, 2, eVCT_Short);
        put(eVertexStream_UV1, (f & D3DMesh::eHasUV1) && !toon, 2, eVCT_Short);
        put(eVertexStream_Tangent, (f & D3DMesh::eHasTangents) && !toon, 3, eVCT_Byte);
    }
    l.mMainSize = off;
    return l;
}

// Large scratch blocks kept from one read to the next, up to kBytes: memory
// handed back to the system would be faulted in again by the next read, which
// costs more than the decoding (and stalls the threads that first touch it
// together).
class KeptBlocks {
public:
    static constexpr size_t kBytes = size_t(64) << 20;
    ~KeptBlocks() {
        for (int i = 0; i < mCount; ++i) ::operator delete(mBlocks[i].p);
    }
    // The smallest kept block of at least `bytes` bytes, else null.
    void* Take(size_t bytes, size_t& got) {
        std::lock_guard<std::mutex> hold(mLock);
        int best = -1;
        for (int i = 0; i < mCount; ++i)
            if (mBlocks[i].bytes >= bytes && (best < 0 || mBlocks[i].bytes < mBlocks[best].bytes)) best = i;
        if (best < 0) return nullptr;
        void* p = mBlocks[best].p;
        got = mBlocks[best].bytes;
        mTotal -= got;
        mBlocks[best] = mBlocks[--mCount];
        return p;
    }
    void Give(void* p, size_t bytes) {
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (mCount < kMax && mTotal + bytes <= kBytes) {
                mBlocks[mCount++] = {p, bytes};
                mTotal += bytes;
                return;
            }
        }
        ::operator delete(p);
    }

private:
    static constexpr int kMax = 24;
    struct Block {
        void* p;
        size_t bytes;
    };
    std::mutex mLock;
    Block mBlocks[kMax];
    int mCount = 0;
    size_t mTotal = 0;
};
KeptBlocks gKeptBlocks;

// Scratch memory of one read: the thread's temporary buffer, else blocks kept
// from earlier reads, else the heap; all of it is given back when the read ends.
class Scratch {
public:
    Scratch() : mMarker(Thread::ExistsTempBuffer() ? Thread::GetTempBufferMarker() : -1) {}
    ~Scratch() {
        for (int i = 0; i < mCount; ++i) gKeptBlocks.Give(mBlocks[i].p, mBlocks[i].bytes);
        for (void* p : mMore) ::operator delete(p);
        if (mMarker >= 0) Thread::SetTempBufferMarker(mMarker);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Floats every vertex of which the caller writes; null when there is no memory.
    float* Floats(int count, int perVertex) { return count > 0 ? Floats(size_t(count) * size_t(perVertex)) : nullptr; }
    float* Floats(size_t floats) {
        if (floats == 0 || floats > 0x7FFFFFF0 / 4) return nullptr;
        const size_t bytes = floats * 4;
        void* p = mMarker >= 0 ? Thread::AllocTempBuffer(int(bytes)) : nullptr;
        if (p) return static_cast<float*>(p);
        size_t got = bytes;
        p = mCount < kMax ? gKeptBlocks.Take(bytes, got) : nullptr;
        if (!p) p = ::operator new(bytes, std::nothrow);
        if (!p) return nullptr;
        if (mCount < kMax) mBlocks[mCount++] = {p, got};
        else mMore.push_back(p);
        return static_cast<float*>(p);
    }

private:
    static constexpr int kMax = 24;
    struct Block {
        void* p;
        size_t bytes;
    };
    int mMarker;
    Block mBlocks[kMax];
    int mCount = 0;
    std::vector<void*> mMore;
};

// One stream header; refuses counts other than the mesh's and vertex sizes out
// of bounds. Returns what is wrong, else an empty text.
String HeaderFault(MetaStream& s, Q5VertexBuffer& h, const char* name, int vertices) {
    if (!PerformMetaSerialize(&s, &h) || s.GetErrorBits()) return String("the ") + name + " stream header cannot be read";
    if (h.mVertSize < 0 || h.mVertSize > kMaxVertexSize)
        return String("the ") + name + " stream has vertices of " + String::Format("%d", h.mVertSize) + " bytes";
    if (vertices >= 0 && h.mNumVerts != vertices)
        return String("the ") + name + " stream has " + String::Format("%d", h.mNumVerts) + " vertices, the positions " +
               String::Format("%d", vertices);
    return String();
}
bool ReadHeader(MetaStream& s, Q5VertexBuffer& h, const char* name, int vertices) {
    const String fault = HeaderFault(s, h, name, vertices);
    return fault.empty() || Fail(s, fault);
}

// A stream with no place in the layout: consumed whole and dropped.
enum DropKind { eDropRaw, eDropPositions, eDropNormals, eDropUVs, eDropWeights };
bool DropStream(MetaStream& s, Q5VertexBuffer& h, const char* name, DropKind kind, Scratch& scratch) {
    if (h.StoreCompressed()) {
        if (kind == eDropRaw) return Fail(s, String("the ") + name + " stream cannot be packed");
        // The packed form is walked (its length is only known that way).
        float none[4] = {};
        float* f = h.mNumVerts > 0 ? scratch.Floats(h.mNumVerts, 3) : none;
        float* zero = kind != eDropNormals ? none : (h.mNumVerts > 0 ? scratch.Floats(h.mNumVerts, 2) : none);
        if (!f || !zero) return Fail(s, "no memory to decode the mesh");
        bool ok = true;
        {
            switch (kind) {
            case eDropPositions: ok = h.PositionDecompress(s, nullptr, f, 12); break;
            case eDropNormals: ok = h.NormalDecompress(s, nullptr, zero, false, f, 12); break;
            case eDropUVs: ok = h.UVDecompress(s, nullptr, false, f, 8); break;
            default: ok = h.WeightDecompress(s, nullptr, false, f, 8); break;
            }
        }
        return ok;
    }
    const int64_t bytes = int64_t(h.mNumVerts) * h.mVertSize;
    if (bytes > s.GetBytesRemaining()) return Fail(s, String("the ") + name + " stream is cut short");
    s.Advance(int(bytes));
    return true;
}

}  // namespace

// ---------------------------------------------------------------- triangle set

MetaOpResult D3DMesh::TriangleSet::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                                           const MetaMemberDescription* pMember, void* pUserData) {
    TriangleSet& set = *static_cast<TriangleSet*>(pObj);
    MetaStream& s = *static_cast<MetaStream*>(pUserData);
    SetReading* reading = tSetReading && tSetReading->mpStream == &s ? tSetReading : nullptr;
    if (s.IsRead()) {
        if (reading && reading->mbSkipped) return eMetaOp_Succeed;   // dropped after the mesh's walk
        delete set.mpOctree;
        set.mpOctree = nullptr;
    } else if (set.mbHasOctree) {
        ConsoleMessage(0) << "D3DMesh::TriangleSet::MetaOperation_Serialize: " << s.GetName()
                          << ": a triangle octree cannot be written\n";
        return eMetaOp_Fail;
    }
    if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed) return eMetaOp_Fail;
    String dropped;
    s.serialize_String(dropped);
    if (set.mbHasPixelShader_RemoveMe) s.serialize_String(dropped);
    if (s.IsRead() && set.mbHasOctree) {
        ConsoleMessage(0) << "D3DMesh::TriangleSet::MetaOperation_Serialize: " << s.GetName()
                          << ": a triangle octree of unknown form is skipped with the rest of its block\n";
        set.mbHasOctree = false;
        s.SkipToEndOfCurrentBlock();
        if (reading) reading->mbSkipped = true;
    }
    if (reading) ++reading->mRead;
    return s.GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
}

// ---------------------------------------------------------------- mesh

void D3DMesh::ClearLoaded() {
    FreeResources();
    mTriangleSets.Clear();
    mPositions.clear();
    mIndices.clear();
    mAlphaValues.clear();
    mInitialAnimatedPositions.clear();
    mInitialAnimatedNormals.clear();
    mBonePaletteBindings.clear();
    mBoneExtents.clear();
    mBoneHasVertices.clear();
    mbBoneExtentsKnown = false;
    mbBonePaletteResolved = false;
    mUV0ScaleU = mUV0ScaleV = mUV1ScaleU = mUV1ScaleV = 1.0f;
}

namespace {

// The member values that address other records, before any stream is read.
bool CheckRecords(MetaStream& s, const D3DMesh& m) {
    for (int i = 0; i < m.mTriangleSets.GetSize(); ++i) {
        const D3DMesh::TriangleSet& set = m.mTriangleSets[i];
        const String which = String::Format("triangle set %d", i);
        if (set.mStartIndex < 0 || set.mNumPrimitives < 0)
            return Fail(s, which + " has a negative index range");
        if (set.mBonePaletteIndex < -1 || set.mBonePaletteIndex >= m.mBonePalettes.GetSize())
            return Fail(s, which + String::Format(" names bone palette %d of %d", set.mBonePaletteIndex,
                                                  m.mBonePalettes.GetSize()));
        if ((m.mFlags.mFlags & D3DMesh::eRigidBonePalette) && set.mBonePaletteIndex >= 0 &&
            (set.mBoneMatrixIndex < -1 || set.mBoneMatrixIndex >= m.mBonePalettes[set.mBonePaletteIndex].GetSize()))
            return Fail(s, which + String::Format(" names palette slot %d of %d", set.mBoneMatrixIndex,
                                                  m.mBonePalettes[set.mBonePaletteIndex].GetSize()));
        // A texture entry that is not there is said, and the file still loads.
        const struct {
            int index;
            int count;
            const char* kind;
        } textures[] = {{set.mDiffuseTextureIndex, m.mDiffuseTextureNames.GetSize(), "diffuse texture"},
                        {set.mLightMapTextureIndex, m.mLightmapTextureNames.GetSize(), "light map"}};
        for (const auto& t : textures)
            if (t.index != -1 && (t.index < 0 || t.index >= t.count))
                ConsoleMessage(0) << kWho << ": " << s.GetName() << ": " << which << " names " << t.kind << " "
                                  << t.index << " of " << t.count << "\n";
    }
    for (int i = 0; i < m.mSkinningData.GetSize(); ++i) {
        const D3DMesh::SkinningEntry& e = m.mSkinningData[i];
        if (e.mBoneCount > 3) return Fail(s, String::Format("skinning run %d has %u bones", i, e.mBoneCount));
        for (unsigned k = 0; k < e.mBoneCount; ++k)
            if (e.mBoneIndex[int(k)] >= unsigned(m.mBoneData.GetSize()))
                return Fail(s, String::Format("skinning run %d names bone %u of %d", i, unsigned(e.mBoneIndex[int(k)]),
                                              m.mBoneData.GetSize()));
    }
    return true;
}

// What needs the vertex count: ranges into the vertices and the index buffer.
// largest: the largest index when the index read found it, else -1.
bool CheckRanges(MetaStream& s, const D3DMesh& m, int vertices, int64_t largest) {
    const int64_t indices = int64_t(m.mIndices.size());
    for (int i = 0; i < m.mTriangleSets.GetSize(); ++i) {
        const D3DMesh::TriangleSet& set = m.mTriangleSets[i];
        if (int64_t(set.mStartIndex) + int64_t(set.mNumPrimitives) * 3 > indices)
            return Fail(s, String::Format("triangle set %d draws indices %d to %lld of %lld", i, set.mStartIndex,
                                          (long long)(int64_t(set.mStartIndex) + int64_t(set.mNumPrimitives) * 3),
                                          (long long)indices));
        // Each strip draws from its entry up to the next one: the entries may not
        // go back, and the last one closes its strip inside the index buffer.
        const DCArray<unsigned short>& strips = set.mTriStrips;
        for (int k = 0; k < strips.GetSize(); ++k) {
            if (k > 0 && strips[k] < strips[k - 1])
                return Fail(s, String::Format("triangle set %d: strip entry %d (%u) is below entry %d (%u)", i, k,
                                              unsigned(strips[k]), k - 1, unsigned(strips[k - 1])));
            if (int64_t(strips[k]) > indices)
                return Fail(s, String::Format("triangle set %d: strip entry %d (%u) is past the %lld indices", i, k,
                                              unsigned(strips[k]), (long long)indices));
        }
    }
    const uint32_t top = largest >= 0 ? uint32_t(largest) : VertexConvert::Largest(m.mIndices.data(), m.mIndices.size());
    if (!m.mIndices.empty() && top >= uint32_t(vertices))
        for (size_t i = 0; i < m.mIndices.size(); ++i)
            if (m.mIndices[i] >= uint32_t(vertices))
                return Fail(s, String::Format("index %u at %zu is past the %d vertices", m.mIndices[i], i, vertices));
    int64_t run = 0;
    for (const D3DMesh::SkinningEntry& e : m.mSkinningData) run += e.mNumVerts;
    if (run > vertices) return Fail(s, String::Format("the skinning runs cover %lld of %d vertices", (long long)run, vertices));
    for (int i = 0; i < m.mVertexAnimations.GetSize(); ++i) {
        const D3DMesh::VertexAnimation& a = m.mVertexAnimations[i];
        if (a.mStartIndex < 0 || a.mNumVertices < 0 || int64_t(a.mStartIndex) + a.mNumVertices > vertices)
            return Fail(s, String::Format("vertex animation %d covers vertices past the %d", i, vertices));
    }
    if (m.mAnimatedVertexCount < 0 || m.mAnimatedVertexCount > vertices)
        return Fail(s, String::Format("%d animated vertices of %d", m.mAnimatedVertexCount, vertices));
    return true;
}

// The streams after the positions, in file order.
struct StreamStep {
    uint32_t bit;
    const char* name;
};
const StreamStep kOrder[] = {
    {D3DMesh::eHasNormals, "normal"}, {D3DMesh::eHasBlendWeights, "blend weight"},
    {D3DMesh::eHasBlendIndices, "blend index"}, {D3DMesh::eHasUV0, "UV0"}, {D3DMesh::eHasUV1, "UV1"},
    {D3DMesh::eHasStream100, "0x100"}, {D3DMesh::eHasStream200, "0x200"}, {D3DMesh::eHasTangents, "tangent"},
    {D3DMesh::eHasVertexAlpha, "vertex alpha"}, {D3DMesh::eHasNormals2, "second normal"},
};

// Appends the first three floats of each source vertex, through a small buffer
// (the vector is never zero-filled first, and takes whole runs in wide copies).
void AppendVectors(void* context, const char* src, int srcStride, int, int count) {
    auto& out = *static_cast<std::vector<Vector3>*>(context);
    alignas(Vector3) char part[256 * sizeof(Vector3)];
    while (count > 0) {
        const int n = std::min(count, 256);
        if (srcStride == 12) std::memcpy(part, src, size_t(n) * 12);
        else
            for (int k = 0; k < n; ++k) std::memcpy(part + size_t(k) * 12, src + size_t(k) * size_t(srcStride), 12);
        const Vector3* v = reinterpret_cast<const Vector3*>(part);
        out.insert(out.end(), v, v + n);
        src += size_t(n) * size_t(srcStride);
        count -= n;
    }
}

struct AnimatedNormals {
    std::vector<Vector3>* mpOut;
    size_t mCount;
};
void AppendAnimatedNormals(void* context, const char* src, int srcStride, int first, int count) {
    const auto& a = *static_cast<const AnimatedNormals*>(context);
    if (size_t(first) < a.mCount)
        AppendVectors(a.mpOut, src, srcStride, first, int(std::min(size_t(count), a.mCount - size_t(first))));
}

enum RawRead { eRawRead, eRawRefused, eRawNotRead };

// Every stream raw, from a file that keeps its bytes in memory: the headers
// are read and checked first (with the messages the stream readers give), then
// all streams are converted together a block of vertices at a time. Anything
// else (a packed stream, a file that lends no bytes, short positions) is left
// to the stream-by-stream readers, with the stream back at the position data.
class RawStreamsRead {
public:
    RawStreamsRead(MetaStream& stream, D3DMesh& mesh, const Layout& meshLayout, Q5VertexBuffer& mainBuffer,
                   Q5VertexBuffer& sourceBuffer, int mainBufferStride)
        : s(stream), m(mesh), layout(meshLayout), main(mainBuffer), source(sourceBuffer),
          mainStride(mainBufferStride), f(mesh.mFlags.mFlags) {}
    RawStreamsRead(const RawStreamsRead&) = delete;
    RawStreamsRead& operator=(const RawStreamsRead&) = delete;

    // The stream stands at the position data, whose header is read.
    RawRead Run(Q5VertexBuffer& posHeader) {
        n = posHeader.mNumVerts;
        start = s.Tell();
        if (!Applies(posHeader)) return eRawNotRead;
        mainLocked = mainStride > 0 && main.Lock();
        sourceLocked = layout.mSourceSize > 0 && source.Lock();
        return Finish(ReadAll(posHeader));
    }

private:
    struct UV {
        int job;
        bool uv0;
        float range;
    };

    // Unpacked float positions in a file that lends its bytes.
    bool Applies(const Q5VertexBuffer& posHeader) const {
        int got = 0;
        return !posHeader.StoreCompressed() && n > 0 && layout.mSlots[eVertexStream_Position].mType == eVCT_Float &&
               s.PeekBytesAt(start, 1, got);
    }

    RawRead ReadAll(Q5VertexBuffer& posHeader) {
        if (!AddPositions(posHeader)) return eRawRefused;
        for (const StreamStep& step : kOrder) {
            if (!(f & step.bit)) continue;
            const RawRead added = AddStream(step);
            if (added != eRawRead) return added;
        }
        AimAnimatedNormals();
        if (!Q5VertexBuffer::ConvertRawBlocks(s, jobs, jobCount, n)) return eRawNotRead;
        for (int u = 0; u < uvCount; ++u)
            if (!RescaleUVs(uvs[u])) return eRawNotRead;
        // The range checks held the animated vertices to the positions.
        assert(m.mPositions.size() == size_t(n) && m.mAnimatedVertexCount >= 0 && m.mAnimatedVertexCount <= n);
        if (m.mAnimatedVertexCount > 0)
            m.mInitialAnimatedPositions.assign(m.mPositions.begin(), m.mPositions.begin() + m.mAnimatedVertexCount);
        return eRawRead;
    }

    // Unlocks the buffers; what is not read is left as the stream readers find it.
    RawRead Finish(RawRead result) {
        if (mainLocked) main.Unlock();
        if (sourceLocked) source.Unlock();
        if (result == eRawNotRead) {
            m.mPositions.clear();
            m.mInitialAnimatedNormals.clear();
            m.mInitialAnimatedPositions.clear();
            s.Seek(start);
        }
        return result;
    }

    Q5VertexBuffer* BufferOf(const Slot& slot) const { return slot.mBuffer == 1 ? &source : &main; }
    int StrideOf(const Slot& slot) const { return slot.mBuffer == 1 ? layout.mSourceSize : mainStride; }
    char* BaseOf(const Slot& slot) const {
        const bool locked = slot.mBuffer == 1 ? sourceLocked : mainLocked;
        return locked ? static_cast<char*>(BufferOf(slot)->GetData()) + slot.mOffset : nullptr;
    }
    // Whether `count` bytes `at` bytes into a component are padding, no other component's.
    bool Padding(const Slot& slot, int at, int count) const {
        const int from = slot.mOffset + at, to = from + count;
        if (to > StrideOf(slot)) return false;
        for (const Slot& other : layout.mSlots) {
            if (&other == &slot || other.mBuffer != slot.mBuffer || other.mType == eVCT_None) continue;
            const int size = other.mCount * (other.mType == eVCT_Float ? 4 : other.mType == eVCT_Short ? 2 : 1);
            if (other.mOffset < to && from < other.mOffset + size) return false;
        }
        return true;
    }

    // One stream's checks, then its job; the stream moves past its data.
    bool Add(Q5VertexBuffer& h, int reader, int conversion, const Slot& slot) {
        assert(slot.mBuffer == 0 || slot.mBuffer == 1);
        if (!h.CheckRaw(s, reader, BufferOf(slot), slot.mOffset, StrideOf(slot))) return false;
        assert(jobCount < int(std::size(jobs)));
        Q5VertexBuffer::RawJob& job = jobs[jobCount++];
        job.mConversion = conversion;
        job.mPosition = s.Tell();
        job.mVertSize = h.mVertSize;
        job.mpDst = BaseOf(slot);
        job.mDstStride = StrideOf(slot);
        s.Advance(int(int64_t(n) * h.mVertSize));
        return true;
    }

    // Positions followed by padding are written with it, a vertex in one store;
    // they are also kept on the CPU.
    bool AddPositions(Q5VertexBuffer& posHeader) {
        const Slot& slot = layout.mSlots[eVertexStream_Position];
        if (!Add(posHeader, Q5VertexBuffer::eRawPositionFloat,
                 Padding(slot, 12, 4) ? Q5VertexBuffer::eConvertCopy12Pad : Q5VertexBuffer::eConvertCopy12, slot))
            return false;
        assert(jobCount == 1);
        m.mPositions.clear();
        m.mPositions.reserve(size_t(n));
        jobs[0].mpEach = AppendVectors;
        jobs[0].mpContext = &m.mPositions;
        return true;
    }

    static int StreamOf(uint32_t bit) {
        switch (bit) {
        case D3DMesh::eHasNormals: return eVertexStream_Normal;
        case D3DMesh::eHasNormals2: return eVertexStream_Normal2;
        case D3DMesh::eHasTangents: return eVertexStream_Tangent;
        case D3DMesh::eHasBlendWeights: return eVertexStream_BlendWeight;
        case D3DMesh::eHasBlendIndices: return eVertexStream_BlendIndex;
        case D3DMesh::eHasUV0: return eVertexStream_UV0;
        case D3DMesh::eHasUV1: return eVertexStream_UV1;
        case D3DMesh::eHasVertexAlpha: return eVertexStream_Color;
        default: return -1;   // the 0x100 and 0x200 streams have no component
        }
    }

    // A stream after the positions: its header, then its job (or, with no
    // place in the layout, passed over). eRawRead: the read goes on.
    RawRead AddStream(const StreamStep& step) {
        Q5VertexBuffer h;
        if (!ReadHeader(s, h, step.name, n)) return eRawRefused;
        if (h.StoreCompressed()) return eRawNotRead;
        const int stream = StreamOf(step.bit);
        const Slot* slot = stream >= 0 ? &layout.mSlots[stream] : nullptr;
        if (!slot || slot->mBuffer < 0) {
            if (int64_t(n) * h.mVertSize > s.GetBytesRemaining()) {
                Fail(s, String("the ") + step.name + " stream is cut short");
                return eRawRefused;
            }
            s.Advance(int(int64_t(n) * h.mVertSize));
            return eRawRead;
        }
        return AddComponent(h, stream, *slot) ? eRawRead : eRawRefused;
    }

    bool AddComponent(Q5VertexBuffer& h, int stream, const Slot& slot) {
        const bool isFloat = slot.mType == eVCT_Float;
        switch (stream) {
        case eVertexStream_Normal:
        case eVertexStream_Normal2:
        case eVertexStream_Tangent: {
            // Byte normals fill 4-byte slots: the padding byte is written too.
            const bool ok = Add(h, isFloat ? Q5VertexBuffer::eRawNormalFloat : Q5VertexBuffer::eRawNormalFixed,
                                isFloat                ? Q5VertexBuffer::eConvertCopy12
                                : Padding(slot, 3, 1) ? Q5VertexBuffer::eConvertNormalBytes4
                                                       : Q5VertexBuffer::eConvertNormalBytes,
                                slot);
            if (ok) animated = jobCount - 1;
            return ok;
        }
        case eVertexStream_BlendWeight:
            return Add(h, Q5VertexBuffer::eRawWeight, Q5VertexBuffer::eConvertCopy8, slot);
        case eVertexStream_BlendIndex:
            return Add(h, Q5VertexBuffer::eRawSingleIndex, Q5VertexBuffer::eConvertIndexFloat, slot);
        case eVertexStream_UV0:
        case eVertexStream_UV1:
            return AddUV(h, stream == eVertexStream_UV0, slot);
        default:
            assert(stream == eVertexStream_Color);
            return Add(h, isFloat ? Q5VertexBuffer::eRawAlpha : Q5VertexBuffer::eRawAlphaAsColor,
                       isFloat ? Q5VertexBuffer::eConvertCopy4 : Q5VertexBuffer::eConvertAlphaColor, slot);
        }
    }

    // Packed UVs are written at the scale of a range that holds every value,
    // unless one lies outside (RescaleUVs).
    bool AddUV(Q5VertexBuffer& h, bool uv0, const Slot& slot) {
        (uv0 ? m.mUV0ScaleU : m.mUV1ScaleU) = 1.0f;
        (uv0 ? m.mUV0ScaleV : m.mUV1ScaleV) = 1.0f;
        if (slot.mType == eVCT_Float) return Add(h, Q5VertexBuffer::eRawUVFloat, Q5VertexBuffer::eConvertCopy8, slot);
        const float range = uv0 ? 64.0f : 2.0f;
        if (!Add(h, Q5VertexBuffer::eRawUVFixed, Q5VertexBuffer::eConvertUVShorts, slot)) return false;
        Q5VertexBuffer::RawJob& job = jobs[jobCount - 1];
        job.mKU = job.mKV = 1.0f / range;
        job.mRange = range;
        assert(uvCount < int(std::size(uvs)));
        uvs[uvCount++] = {jobCount - 1, uv0, range};
        return true;
    }

    // The initial animated normals: the floats of the last normal-like stream.
    void AimAnimatedNormals() {
        animatedNormals = {&m.mInitialAnimatedNormals, size_t(m.mAnimatedVertexCount)};
        if (m.mAnimatedVertexCount <= 0 || animated < 0) return;
        m.mInitialAnimatedNormals.clear();
        m.mInitialAnimatedNormals.reserve(animatedNormals.mCount);
        jobs[animated].mpEach = AppendAnimatedNormals;
        jobs[animated].mpContext = &animatedNormals;
    }

    // A UV stream with a value outside its range is written again at the
    // scale of the largest magnitudes; the mesh keeps that scale.
    bool RescaleUVs(const UV& uv) {
        Q5VertexBuffer::RawJob& job = jobs[uv.job];
        const float range = uv.range;
        assert(range > 0.0f);
        float mu = range, mv = range;
        if (job.mbOutside) {
            Q5VertexBuffer::RawJob measure = job;
            measure.mConversion = Q5VertexBuffer::eConvertUVMeasure;
            measure.mpEach = nullptr;
            measure.mMaxU = mu;
            measure.mMaxV = mv;
            if (!Q5VertexBuffer::ConvertRawBlocks(s, &measure, 1, n)) return false;
            mu = measure.mMaxU;
            mv = measure.mMaxV;
            job.mKU = 1.0f / (range * (mu / range));
            job.mKV = 1.0f / (range * (mv / range));
            job.mpEach = nullptr;
            if (!Q5VertexBuffer::ConvertRawBlocks(s, &job, 1, n)) return false;
        }
        (uv.uv0 ? m.mUV0ScaleU : m.mUV1ScaleU) = mu / range;
        (uv.uv0 ? m.mUV0ScaleV : m.mUV1ScaleV) = mv / range;
        return true;
    }

    MetaStream& s;
    D3DMesh& m;
    const Layout& layout;
    Q5VertexBuffer& main;
    Q5VertexBuffer& source;
    const int mainStride;
    const uint32_t f;
    int start = 0;   // the position data
    int n = 0;
    bool mainLocked = false, sourceLocked = false;
    Q5VertexBuffer::RawJob jobs[1 + std::size(kOrder)];
    int jobCount = 0;
    UV uvs[2];
    int uvCount = 0;
    int animated = -1;   // the job whose floats become the initial animated normals
    AnimatedNormals animatedNormals{};
};

// ---------------------------------------------------------------- in shares

JobShares* gShares = nullptr;
int gMinSharedVertices = D3DMesh::kMinSharedVertices;

// Where a refusal lies in the order the one-thread read meets them: the index
// decode, the range checks, the positions (located, decoded), then every
// stream in file order (its header and checks, its decode). The first in this
// order is the one reported, whatever thread found it first.
constexpr int kAtIndices = 0, kAtRanges = 1, kAtPositionsLocated = 2, kAtPositions = 3;
constexpr int AtLocated(int step) { return 4 + 2 * step; }
constexpr int AtDecoded(int step) { return 5 + 2 * step; }

struct Refusal {
    int at = INT_MAX;
    const char* who = nullptr;   // null: the mesh reader's own message
    String what;                 // empty: already said, or nothing to say
    void Note(int where, const char* by, String text) {
        if (where >= at) return;
        at = where;
        who = by;
        what = std::move(text);
    }
};

constexpr int kConvertRun = 2048;   // vertices a conversion share; a multiple of 64

// Decodes whose floats go into the buffers in shares of vertex runs.
struct Interleave {
    struct Task* tasks[16];
    int streams = 0, runs = 0, vertices = 0;
    bool outside[16][kMaxVertices / kConvertRun + 1] = {};
};
void RunInterleave(Interleave& w, JobShares& shares);

// One piece of work of a shared read.
struct Task {
    enum Kind { eIndices, ePacked, eNormalPrediction, eTangentFaceSums, eTangentPrediction, eInterleave } kind = ePacked;
    int at = INT_MAX;   // where its failure lies in the order above
    const char* fault = nullptr;
    Q5VertexBuffer::PackedRead* read = nullptr;
    // Indices.
    const PackedStream::Block* block = nullptr;
    uint16_t* out16 = nullptr;
    uint32_t* wide = nullptr;
    int64_t largest = -1;
    // The mesh's copies, sized here: their first touch is no longer the reading thread's alone.
    std::vector<uint32_t>* indicesTo = nullptr;
    std::vector<Vector3>* positionsTo = nullptr;
    // Predictions.
    const D3DMesh* mesh = nullptr;
    const float *positions = nullptr, *normals = nullptr, *uv = nullptr;
    float *out = nullptr, *sums = nullptr;
    int count = 0;
    JobShares* shares = nullptr;
    struct Interleave* interleave = nullptr;

    void Run() {
        switch (kind) {
        case eIndices:
            indicesTo->resize(size_t(block->GetCount()));
            wide = indicesTo->data();
            fault = PackedStream::DecodeIndices(*block, out16, wide);
            if (!fault) largest = VertexConvert::Largest(wide, size_t(block->GetCount()));
            break;
        case ePacked:
            if (positionsTo) {
                positionsTo->resize(size_t(count));
                read->mpKeep = reinterpret_cast<float*>(positionsTo->data());
            }
            Q5VertexBuffer::DecodePacked(*read);
            fault = read->mpFault;
            break;
        case eNormalPrediction: MeshPrediction::PredictNormals(*mesh, positions, count, out, sums, shares); break;
        case eTangentFaceSums: MeshPrediction::TangentFaceSums(*mesh, positions, uv, count, sums, shares); break;
        case eTangentPrediction: MeshPrediction::PredictTangents(normals, count, sums, out, shares); break;
        case eInterleave: RunInterleave(*interleave, *shares); break;
        }
    }
};

void RunTask(void* tasks, int i) { static_cast<Task**>(tasks)[i]->Run(); }

// The normals of a round's decodes that came through, from angles to vectors,
// a run of vertices a share.
void RunInterleave(Interleave& w, JobShares& shares) {
    shares.Run(w.streams * w.runs, [](void* arg, int share) {
        Interleave& w = *static_cast<Interleave*>(arg);
        const int stream = share / w.runs, run = share % w.runs, first = run * kConvertRun;
        w.outside[stream][run] =
            Q5VertexBuffer::ConvertPacked(*w.tasks[stream]->read, first, std::min(kConvertRun, w.vertices - first));
    }, &w);
    for (int k = 0; k < w.streams; ++k)
        for (int run = 0; run < w.runs; ++run) w.tasks[k]->read->mbOutside |= w.outside[k][run];
}

// Normals unpacked in round 0, formed from their prediction and converted, a
// run of vertices a share. A share starting inside a flagged run adds that run
// up again; where a run is longer than a share that would cost every share
// inside it, so the pairs before the shares are added up first, in one pass.
void FormNormals(Task* const* tasks, int count, int refusedAt, int vertices, JobShares& shares) {
    struct Work {
        const Q5VertexBuffer::PackedRead* reads[3];
        const float* before[3] = {};
        int streams = 0, runs = 0, vertices = 0;
        float pairs[3][2 * (kMaxVertices / kConvertRun + 1)];
    } w;
    w.vertices = vertices;
    w.runs = (vertices + kConvertRun - 1) / kConvertRun;
    for (int k = 0; k < count && w.streams < 3; ++k) {
        const Task& t = *tasks[k];
        if (t.at >= refusedAt || t.fault) continue;
        const Q5VertexBuffer::PackedRead& read = *t.read;
        if (read.mUnpacked.longestFlagged > kConvertRun) {
            PackedStream::PairsBefore(read.mUnpacked, read.mpPredicted, kConvertRun, w.pairs[w.streams]);
            w.before[w.streams] = w.pairs[w.streams];
        }
        w.reads[w.streams++] = &read;
    }
    shares.Run(w.streams * w.runs, [](void* arg, int share) {
        const Work& w = *static_cast<const Work*>(arg);
        const int stream = share / w.runs, run = share % w.runs, first = run * kConvertRun;
        const float* before = w.before[stream] && run > 0 ? w.before[stream] + 2 * run : nullptr;
        Q5VertexBuffer::FormPackedNormals(*w.reads[stream], first, std::min(kConvertRun, w.vertices - first), before);
    }, &w);
}

// ---------------------------------------------------------------- the buffers

// The buffers the streams are read into: the main one is written where GL
// keeps it when locks write there in place, else staged in plain memory that
// goes to GL in one upload; the skinning source is plain memory.
struct StreamBuffers {
    StreamBuffers(const Layout& l, int vertices)
        : layout(l), mainStride((l.mMainSize + 3) & ~3),
          mainInPlace(l.mMainUsage == eVBUsage_Static && Q5VertexBuffer::LocksWriteInPlace()), n(vertices) {}

    Q5VertexBuffer* BufferOf(const Slot& slot) { return slot.mBuffer == 1 ? &source : &main; }
    int StrideOf(const Slot& slot) const { return slot.mBuffer == 1 ? layout.mSourceSize : mainStride; }

    // Both buffers made; false when either has no memory.
    bool Create() {
        main.CreateStream(n, mainStride, 0, mainInPlace ? layout.mMainUsage : eVBUsage_Memory);
        if (layout.mSourceSize) source.CreateStream(n, layout.mSourceSize, 0, eVBUsage_Memory);
        const bool ok = n == 0 || ((mainStride == 0 || main.Lock()) && (!layout.mSourceSize || source.Lock()));
        main.Unlock();
        source.Unlock();
        return ok;
    }

    // The mesh's real buffers, once every stream is read: the main one as
    // written, or filled from its staging copy in one upload.
    bool Publish(MetaStream& s, D3DMesh& m) {
        if (s.GetErrorBits()) return Fail(s, "the stream section is cut short");
        if (mainInPlace && main.WriteLost()) return Fail(s, "the vertex buffer could not be written");
        m.mpVertexBuffer = PublishOne(main, 0, mainStride, layout.mMainUsage);
        if (layout.mSourceSize) m.mpSkinningSourceBuffer = PublishOne(source, 1, layout.mSourceSize, eVBUsage_Memory);
        return true;
    }

    const Layout& layout;
    std::unique_ptr<Q5VertexBuffer> mainOwned{new Q5VertexBuffer()};
    Q5VertexBuffer& main = *mainOwned;
    Q5VertexBuffer source;
    const int mainStride;
    const bool mainInPlace;
    const int n;

private:
    Q5VertexBuffer* PublishOne(Q5VertexBuffer& staging, int buffer, int stride, int usage) {
        Q5VertexBuffer* out = nullptr;
        if (&staging == &main && (mainInPlace || usage == eVBUsage_Memory)) {
            out = mainOwned.release();
        } else if (usage == eVBUsage_Memory) {
            out = new Q5VertexBuffer();
            out->AdoptMemory(staging);
        } else {
            out = new Q5VertexBuffer();
            const bool locked = n > 0 && stride > 0 && staging.Lock();
            out->CreateStream(n, stride, 0, usage, locked ? staging.GetData() : nullptr);
            if (locked) staging.Unlock();
        }
        for (int c = 0; c < eVertexStream_Count; ++c) {
            const Slot& slot = layout.mSlots[c];
            if (slot.mBuffer == buffer) out->AddVertexComponent(c, unsigned(slot.mOffset), unsigned(slot.mCount), slot.mType);
        }
        return out;
    }
};

// ---------------------------------------------------------------- the index buffer

// With job workers, packed indices are only located (the buffer left locked):
// whether their decode runs beside the other streams is known after the
// position header.
struct IndexRead {
    PackedStream::Block block;
    bool pending = false;   // located, the buffer locked, not decoded
    int64_t largest = -1;   // the largest index when the read found it
};

// The index buffer's header, then its indices read, or located when
// locateOnly and packed. The index buffer names what it refuses.
bool ReadIndexBuffer(MetaStream& s, D3DMesh& m, bool locateOnly, IndexRead& r) {
    m.mpIndexBuffer = new Q5IndexBuffer();
    if (!PerformMetaSerialize(&s, m.mpIndexBuffer) || s.GetErrorBits()) return Fail(s, "the index buffer header cannot be read");
    // No indices: nothing to decode, and no packed block to look for.
    if (locateOnly && (m.mpIndexBuffer->mFlags.mFlags & 1u) && m.mpIndexBuffer->mNumIndicies > 0) {
        if (!m.mpIndexBuffer->LocatePacked(s, r.block)) return false;
        r.pending = true;
        return true;
    }
    return m.mpIndexBuffer->Serialize(s, nullptr, &m.mIndices, &r.largest);
}

// Pending indices decoded here, as the one-thread read does.
bool SettleIndices(MetaStream& s, D3DMesh& m, IndexRead& r) {
    if (!r.pending) return true;
    r.pending = false;
    m.mIndices.resize(size_t(r.block.GetCount()));
    const char* fault =
        PackedStream::DecodeIndices(r.block, static_cast<uint16_t*>(m.mpIndexBuffer->GetData()), m.mIndices.data());
    const bool unlocked = m.mpIndexBuffer->Unlock();
    if (fault) PackedStream::Report(s, "Q5IndexBuffer::Decompress", fault);
    if (fault || !unlocked) {
        m.mpIndexBuffer->Free();
        m.mIndices.clear();
        return false;
    }
    return true;
}

// What is wrong with the position header just read (an empty text when nothing).
String PositionHeaderFault(MetaStream& s, Q5VertexBuffer& h) {
    const String fault = HeaderFault(s, h, "position", -1);
    if (!fault.empty()) return fault;
    const int n = h.mNumVerts;
    if (n < 0 || n > kMaxVertices) return String::Format("%d vertices, more than a mesh may have (%d)", n, kMaxVertices);
    if (!h.StoreCompressed() && n > 0 && h.mVertSize < 12)
        return String::Format("positions of %d bytes hold no three floats", h.mVertSize);
    const int64_t need = h.StoreCompressed() ? (int64_t(n) + 7) / 8 : int64_t(n) * h.mVertSize;
    if (need > s.GetBytesRemaining()) return String::Format("%d positions do not fit the file", n);
    return String();
}

// What every read of the streams works with.
struct StreamReadBase {
    StreamReadBase(MetaStream& stream, D3DMesh& mesh, StreamBuffers& buffers, Scratch& scratchMemory)
        : s(stream), m(mesh), b(buffers), layout(buffers.layout), scratch(scratchMemory), n(buffers.n),
          f(mesh.mFlags.mFlags), keepForTangents(f & D3DMesh::eHasTangents) {}

    // The first animated vertices' positions and normals, as loaded.
    void KeepAnimatedPositions() {
        m.mInitialAnimatedPositions.assign(m.mPositions.begin(), m.mPositions.begin() + m.mAnimatedVertexCount);
    }
    void KeepAnimatedNormals(const float* normals) {
        const Vector3* v = reinterpret_cast<const Vector3*>(normals);
        m.mInitialAnimatedNormals.assign(v, v + m.mAnimatedVertexCount);
    }

    MetaStream& s;
    D3DMesh& m;
    StreamBuffers& b;
    const Layout& layout;
    Scratch& scratch;
    const int n;
    const uint32_t f;
    const bool keepForTangents;   // normals and UV0 kept for the tangent prediction
};

// ---------------------------------------------------------------- in shares, the read

// The packed streams of a mesh decoded side by side on the job workers: the
// headers are read, raw streams converted and packed ones located on this
// thread first; then the decodes run in rounds, each after what it needs
// (positions and indices, then the normal prediction, the normals, the tangent
// prediction, the tangents), with every stream's bits read in the first.
// Results are the bits of the one-thread read, and so is the message of a
// refused mesh.
class SharedRead : StreamReadBase {
public:
    SharedRead(MetaStream& stream, D3DMesh& mesh, StreamBuffers& buffers, Q5VertexBuffer& positions,
               Scratch& scratchMemory, JobShares& jobShares)
        : StreamReadBase(stream, mesh, buffers, scratchMemory), posHeader(positions), shares(jobShares),
          animated(mesh.mAnimatedVertexCount > 0),
          sumFloats(MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(mesh), &jobShares)) {
        assert(posHeader.StoreCompressed() && posHeader.mNumVerts == n && n > 0 && n <= kMaxVertices);
        normalPrediction.kind = Task::eNormalPrediction;
        tangentSums.kind = Task::eTangentFaceSums;
        tangentPrediction.kind = Task::eTangentPrediction;
        interleaving.kind = Task::eInterleave;
        interleaving.at = kAtPositions;
        interleaving.interleave = &interleave;
        interleaving.shares = &shares;
    }
    SharedRead(const SharedRead&) = delete;
    SharedRead& operator=(const SharedRead&) = delete;

    // indices: packed indices located and left to decode (the buffer locked),
    // else null (read, and the ranges checked). False when refused, said once.
    bool Run(const PackedStream::Block* indices) {
        LocatePositions();
        if (indices) ScheduleIndices(*indices);
        for (int step = 0; step < kSteps && refusal.at == INT_MAX; ++step)
            if ((f & kOrder[step].bit) && !ReadStep(step)) break;
        tangentPrediction.normals = normalFloats;
        LockAndAim();
        for (int r = 0; r < kRounds; ++r) RunRound(r);
        sumsBatch.Finish();
        interleaveBatch.Finish();
        FinishUVs();
        if (mainLocked) b.main.Unlock();
        if (sourceLocked) b.source.Unlock();
        return Conclude();
    }

private:
    static constexpr int kSteps = int(std::size(kOrder));
    // Rounds: 0 every decode and the normals and tangents unpacked, 1 the
    // normal prediction, 2 the normals formed and converted, 3 the tangent
    // prediction, 4 the tangents formed and converted. From round 1 to 3 the
    // tangent face sums run beside them, and from round 1 on what round 0
    // decoded to floats goes into the buffers.
    static constexpr int kRounds = 5;

    // ---- scheduling
    void Schedule(int round, Task& t) {
        assert(round >= 0 && round < kRounds && roundSize[round] < 2 + kSteps);
        rounds[round][roundSize[round]++] = &t;
    }
    // The decode of reads[index] in a round; at: where its failure lies.
    Task& Packed(int index, int round, int at) {
        assert(taskCount < int(std::size(tasks)));
        Task& t = tasks[taskCount++];
        t.kind = Task::ePacked;
        t.read = &reads[index];
        t.at = at;
        Schedule(round, t);
        return t;
    }

    void LocatePositions() {
        const Slot& slot = layout.mSlots[eVertexStream_Position];
        const String fault = posHeader.LocatePacked(
            s, slot.mType == eVCT_Float ? Q5VertexBuffer::ePackedPositionFloat : Q5VertexBuffer::ePackedPositionFixed,
            b.BufferOf(slot), slot.mOffset, b.StrideOf(slot), reads[0]);
        if (!fault.empty()) refusal.Note(kAtPositionsLocated, reads[0].mpWho, fault);
        reads[0].mbLater = reads[0].mReader == Q5VertexBuffer::ePackedPositionFloat;
        slots[0] = &slot;
        Task& t = Packed(0, 0, kAtPositions);
        t.positionsTo = &m.mPositions;
        t.count = n;
    }

    void ScheduleIndices(const PackedStream::Block& indices) {
        assert(taskCount < int(std::size(tasks)) && m.mpIndexBuffer);
        indexTask = &tasks[taskCount++];
        indexTask->kind = Task::eIndices;
        indexTask->at = kAtIndices;
        indexTask->block = &indices;
        indexTask->out16 = static_cast<uint16_t*>(m.mpIndexBuffer->GetData());
        indexTask->indicesTo = &m.mIndices;
        Schedule(0, *indexTask);
    }

    // ---- one stream's header and checks, on this thread; false when refused
    bool ReadStep(int step) {
        const String fault = HeaderFault(s, headers[step], kOrder[step].name, n);
        if (!fault.empty()) return Refuse(step, nullptr, fault);
        switch (kOrder[step].bit) {
        case D3DMesh::eHasNormals:
        case D3DMesh::eHasNormals2:
        case D3DMesh::eHasTangents: return ReadNormalLike(step);
        case D3DMesh::eHasBlendWeights: return ReadWeights(step);
        case D3DMesh::eHasBlendIndices:
            return ReadRawOnly(step, eVertexStream_BlendIndex, Q5VertexBuffer::eRawSingleIndex, "the blend index stream cannot be packed");
        case D3DMesh::eHasUV0:
        case D3DMesh::eHasUV1: return ReadUV(step);
        case D3DMesh::eHasStream100:
        case D3DMesh::eHasStream200: return Drop(step, -1);
        case D3DMesh::eHasVertexAlpha: {
            const bool isFloat = layout.mSlots[eVertexStream_Color].mType == eVCT_Float;
            return ReadRawOnly(step, eVertexStream_Color,
                               isFloat ? Q5VertexBuffer::eRawAlpha : Q5VertexBuffer::eRawAlphaAsColor,
                               "the vertex alpha stream cannot be packed");
        }
        default: return true;
        }
    }

    // The step's refusal, noted where the one-thread read meets it; false.
    bool Refuse(int step, const char* who, String what) {
        refusal.Note(AtLocated(step), who, std::move(what));
        return false;
    }
    // A packed stream located for a round (slot null: decoded for its checks only).
    bool Locate(int step, int reader, const Slot* slot, int round) {
        Q5VertexBuffer& h = headers[step];
        Q5VertexBuffer::PackedRead& read = reads[1 + step];
        const String why = slot ? h.LocatePacked(s, reader, b.BufferOf(*slot), slot->mOffset, b.StrideOf(*slot), read)
                                : h.LocatePacked(s, reader, nullptr, 0, 0, read);
        if (!why.empty()) return Refuse(step, read.mpWho, why);
        slots[1 + step] = slot;
        Packed(1 + step, round, AtDecoded(step));
        return true;
    }
    // A raw stream: the reader's checks here, without a message, then the reader itself.
    template <class ReadIt>
    bool Raw(int step, int reader, const Slot& slot, ReadIt&& readIt) {
        const char* who = nullptr;
        const String why = headers[step].RawFault(s, reader, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot), &who);
        if (!why.empty()) return Refuse(step, who, why);
        if (!readIt(headers[step], b.BufferOf(slot), slot.mOffset, b.StrideOf(slot)))
            return Refuse(step, kWho, String());   // the reader said why
        return true;
    }
    // A stream with no place in the layout: a packed one decoded by `reader`
    // for its checks (-1: it may not be packed), a raw one passed over.
    bool Drop(int step, int reader) {
        Q5VertexBuffer& h = headers[step];
        if (h.StoreCompressed()) {
            if (reader < 0) return Refuse(step, nullptr, String("the ") + kOrder[step].name + " stream cannot be packed");
            return Locate(step, reader, nullptr, 0);
        }
        const int64_t bytes = int64_t(n) * h.mVertSize;
        if (bytes > s.GetBytesRemaining()) return Refuse(step, nullptr, String("the ") + kOrder[step].name + " stream is cut short");
        s.Advance(int(bytes));
        return true;
    }
    float* Floats(int step, int perVertex) {
        float* p = scratch.Floats(n, perVertex);
        if (!p) Refuse(step, nullptr, "no memory to decode the mesh");
        return p;
    }

    // Normals, second normals, tangents: packed ones unpacked in round 0 and
    // formed once their prediction is made; raw ones read here.
    bool ReadNormalLike(int step) {
        const uint32_t bit = kOrder[step].bit;
        const bool normals = bit == D3DMesh::eHasNormals, tangents = bit == D3DMesh::eHasTangents;
        const Slot& slot =
            layout.mSlots[normals ? eVertexStream_Normal : tangents ? eVertexStream_Tangent : eVertexStream_Normal2];
        if (slot.mBuffer < 0) return Drop(step, Q5VertexBuffer::ePackedDropNormals);
        Q5VertexBuffer& h = headers[step];
        const bool isFloat = slot.mType == eVCT_Float;
        if (h.StoreCompressed() && tangents && (!normalFloats || !uvFloats))
            return Refuse(step, nullptr, "packed tangents need the normals and UV0 of the mesh");
        if (h.StoreCompressed() && !SchedulePrediction(step, tangents)) return false;
        // The floats kept for the tangent prediction and the animated normals.
        float* out = nullptr;
        if (((normals && keepForTangents) || animated) && !(out = Floats(step, 3))) return false;
        if (h.StoreCompressed()) {
            float* const unpacked = scratch.Floats(PackedStream::UnpackedFloats(n));
            if (!unpacked) return Refuse(step, nullptr, "no memory to decode the mesh");
            if (!Locate(step, isFloat ? Q5VertexBuffer::ePackedNormalFloat : Q5VertexBuffer::ePackedNormalFixed, &slot, 0))
                return false;
            assert(formedCount[tangents] < kSteps);
            formed[tangents][formedCount[tangents]++] = &tasks[taskCount - 1];
            Q5VertexBuffer::PackedRead& read = reads[1 + step];
            PackedStream::SetUnpackedStorage(read.mUnpacked, unpacked, n);
            read.mpKeep = out;
            read.mpPredicted = tangents ? tangentPrediction.out : predictedNormals;
        } else if (!Raw(step, isFloat ? Q5VertexBuffer::eRawNormalFloat : Q5VertexBuffer::eRawNormalFixed, slot,
                        [&](Q5VertexBuffer& raw, Q5VertexBuffer* dst, int offset, int stride) {
                            return isFloat ? raw.SerializeNormalToBufferFloat(s, &m, dst, offset, stride, nullptr, out)
                                           : raw.SerializeNormalToBufferFixed(s, &m, dst, offset, stride, nullptr, out);
                        })) {
            return false;
        }
        if (normals) normalFloats = out;
        if (animated) animatedNormals = out;
        return true;
    }

    // The normal (or tangent) prediction, scheduled for its round by the first
    // packed stream that needs it; the tangents' face sums run beside.
    bool SchedulePrediction(int step, bool tangents) {
        Task& predict = tangents ? tangentPrediction : normalPrediction;
        float*& prediction = tangents ? tangentPrediction.out : predictedNormals;
        if (prediction) return true;
        prediction = scratch.Floats(n, 2);
        predict.sums = prediction ? scratch.Floats(sumFloats) : nullptr;
        if (!predict.sums) return Refuse(step, nullptr, "no memory to predict the normals");
        predict.mesh = &m;
        predict.positions = nullptr;   // decoded in round 0
        predict.count = n;
        predict.out = prediction;
        predict.at = AtDecoded(step);   // the first stream that needs it
        predict.normals = normalFloats;
        predict.uv = uvFloats;
        predict.shares = &shares;
        Schedule(tangents ? 3 : 1, predict);
        if (tangents) {
            tangentSums = predict;
            tangentSums.kind = Task::eTangentFaceSums;
        }
        return true;
    }

    bool ReadWeights(int step) {
        const Slot& slot = layout.mSlots[eVertexStream_BlendWeight];
        if (slot.mBuffer < 0) return Drop(step, Q5VertexBuffer::ePackedDropWeights);
        if (headers[step].StoreCompressed()) {
            Q5VertexBuffer::PackedRead& read = reads[1 + step];
            const bool ok = Locate(step, Q5VertexBuffer::ePackedWeight, &slot, 0) && (read.mpKeep = Floats(step, 2)) != nullptr;
            read.mbLater = true;
            return ok;
        }
        return Raw(step, Q5VertexBuffer::eRawWeight, slot, [&](Q5VertexBuffer& raw, Q5VertexBuffer* dst, int offset, int stride) {
            return raw.SerializeWeightToBuffer(s, &m, dst, offset, stride);
        });
    }

    // Blend indices and vertex alpha, which the files never pack.
    bool ReadRawOnly(int step, int stream, int reader, const char* packedFault) {
        const Slot& slot = layout.mSlots[stream];
        if (headers[step].StoreCompressed()) return Refuse(step, nullptr, packedFault);
        if (slot.mBuffer < 0) return Drop(step, -1);
        return Raw(step, reader, slot, [&](Q5VertexBuffer& raw, Q5VertexBuffer* dst, int offset, int stride) {
            switch (reader) {
            case Q5VertexBuffer::eRawSingleIndex: return raw.SerializeSingleIndexToBuffer(s, &m, dst, offset, stride);
            case Q5VertexBuffer::eRawAlpha: return raw.SerializeAlphaToBuffer(s, &m, dst, offset, stride);
            default: return raw.SerializeAlphaAsColorToBuffer(s, &m, dst, offset, stride);
            }
        });
    }

    bool ReadUV(int step) {
        const bool uv0 = kOrder[step].bit == D3DMesh::eHasUV0;
        const Slot& slot = layout.mSlots[uv0 ? eVertexStream_UV0 : eVertexStream_UV1];
        if (slot.mBuffer < 0) return Drop(step, Q5VertexBuffer::ePackedDropUVs);
        float* out = nullptr;
        if (uv0 && keepForTangents && !(out = uvFloats = Floats(step, 2))) return false;
        Q5VertexBuffer& h = headers[step];
        const bool isFloat = slot.mType == eVCT_Float;
        const float range = uv0 ? 64.0f : 2.0f;
        uvSteps[uv0 ? 0 : 1] = step;
        if (h.StoreCompressed()) {
            Q5VertexBuffer::PackedRead& read = reads[1 + step];
            const bool ok = Locate(step, isFloat ? Q5VertexBuffer::ePackedUVFloat : Q5VertexBuffer::ePackedUVFixed, &slot, 0) &&
                            (out || (out = Floats(step, 2)));
            read.mpKeep = out;
            read.mRange = range;
            read.mbLater = true;
            return ok;
        }
        const bool ok = Raw(step, isFloat ? Q5VertexBuffer::eRawUVFloat : Q5VertexBuffer::eRawUVFixed, slot,
                            [&](Q5VertexBuffer& raw, Q5VertexBuffer* dst, int offset, int stride) {
                                return isFloat ? raw.SerializeUVToBufferFloat(s, &m, dst, offset, stride, out)
                                               : raw.SerializeUVToBufferFixed(s, &m, dst, offset, stride, range, out);
                            });
        if (isFloat) h.mUVScaleU = h.mUVScaleV = 1.0f;
        return ok;
    }

    // ---- the decodes
    // Every decode writes through plain pointers into buffers locked once, here.
    void LockAndAim() {
        mainLocked = b.mainStride > 0 && b.main.Lock();
        sourceLocked = layout.mSourceSize > 0 && b.source.Lock();
        for (int i = 0; i <= kSteps; ++i) {
            if (!slots[i]) continue;
            const bool locked = slots[i]->mBuffer == 1 ? sourceLocked : mainLocked;
            reads[i].mpDst = locked ? static_cast<char*>(b.BufferOf(*slots[i])->GetData()) + slots[i]->mOffset : nullptr;
            reads[i].mDstStride = b.StrideOf(*slots[i]);
        }
    }

    void RunRound(int r) {
        if (r == 2 || r == 4) {
            FormNormals(formed[r == 4], formedCount[r == 4], refusal.at, n, shares);
            return;
        }
        if (r == 1) StartBackground();
        if (r == 3) sumsBatch.Finish();
        // Work past the first refusal found so far cannot change the message.
        Task* run[2 + kSteps];
        int count = 0;
        for (int k = 0; k < roundSize[r]; ++k)
            if (rounds[r][k]->at < refusal.at) run[count++] = rounds[r][k];
        if (count == 1) run[0]->Run();
        else if (count > 1) shares.Run(count, RunTask, run);
        for (int k = 0; k < count; ++k)
            if (run[k]->fault)
                refusal.Note(run[k]->at, run[k]->kind == Task::eIndices ? "Q5IndexBuffer::Decompress" : run[k]->read->mpWho,
                             run[k]->fault);
        if (r == 0 && indexTask) {
            if (!m.mpIndexBuffer->Unlock()) refusal.Note(kAtIndices, kWho, String());
            if (refusal.at > kAtRanges && !CheckRanges(s, m, n, indexTask->largest)) refusal.Note(kAtRanges, kWho, String());
        }
    }

    // After round 0: the predictions get the decoded positions, and work
    // needed only later starts in the background of the rounds, on helpers
    // (or on this thread when it comes to wait for it).
    void StartBackground() {
        float* const pos = reinterpret_cast<float*>(m.mPositions.data());
        for (Task* t : {&normalPrediction, &tangentSums, &tangentPrediction}) t->positions = pos;
        // What round 0 decoded to floats goes into the buffers beside the
        // normal prediction, a run of vertices a share: decoders writing the
        // same lines side by side would slow one another.
        interleave.vertices = n;
        interleave.runs = (n + kConvertRun - 1) / kConvertRun;
        assert(interleave.runs <= int(std::size(interleave.outside[0])));
        for (int k = 0; k < roundSize[0]; ++k) {
            Task& t = *rounds[0][k];
            if (t.kind == Task::ePacked && t.at < refusal.at && !t.fault && t.read->mbLater &&
                interleave.streams < int(std::size(interleave.tasks)))
                interleave.tasks[interleave.streams++] = &t;
        }
        if (interleave.streams > 0) interleaveBatch.Start(&shares, 1, RunTask, background, -1, true);
        if (tangentSums.mesh && tangentSums.at < refusal.at) sumsBatch.Start(&shares, 1, RunTask, background + 1, -1, true);
    }

    // What needs a whole stream, on this thread: the UVs' scales.
    void FinishUVs() {
        for (int u = 0; u < 2; ++u) {
            const int step = uvSteps[u];
            if (step < 0 || AtDecoded(step) >= refusal.at) continue;
            Q5VertexBuffer& h = headers[step];
            if (h.StoreCompressed() && !h.FinishPacked(reads[1 + step])) refusal.Note(AtDecoded(step), kWho, String());
            (u == 0 ? m.mUV0ScaleU : m.mUV1ScaleU) = h.mUVScaleU;
            (u == 0 ? m.mUV0ScaleV : m.mUV1ScaleV) = h.mUVScaleV;
        }
    }

    // The first refusal said, else what the mesh keeps from the decodes.
    bool Conclude() {
        if (refusal.at != INT_MAX) {
            if (indexTask && refusal.at <= kAtIndices) m.mpIndexBuffer->Free();
            if (!refusal.what.empty()) {
                if (refusal.who) PackedStream::Report(s, refusal.who, refusal.what.c_str());
                else Fail(s, refusal.what);
            }
            return false;
        }
        assert(m.mPositions.size() == size_t(n));
        if (reads[0].mReader == Q5VertexBuffer::ePackedPositionFixed) {
            m.mPositionRangeLo = reads[0].mLo;
            m.mPositionRangeHi = reads[0].mHi;
        }
        if (animated) {
            KeepAnimatedPositions();
            if (animatedNormals) KeepAnimatedNormals(animatedNormals);
        }
        return true;
    }

    Q5VertexBuffer& posHeader;
    JobShares& shares;
    const bool animated;
    const size_t sumFloats;

    Refusal refusal;
    Q5VertexBuffer headers[kSteps];
    Q5VertexBuffer::PackedRead reads[1 + kSteps];   // the positions, then by step
    const Slot* slots[1 + kSteps] = {};
    Task tasks[4 + kSteps];
    int taskCount = 0;
    Task* rounds[kRounds][2 + kSteps];
    int roundSize[kRounds] = {};
    Task* formed[2][kSteps];   // the normal-like streams of rounds 2 and 4
    int formedCount[2] = {};
    Task* indexTask = nullptr;
    int uvSteps[2] = {-1, -1};

    float* normalFloats = nullptr;      // decoded normals, for the tangent prediction
    float* uvFloats = nullptr;          // decoded UV0, the same
    float* animatedNormals = nullptr;   // of the last normal-like stream, as one at a time keeps
    float* predictedNormals = nullptr;
    Task normalPrediction, tangentSums, tangentPrediction;

    bool mainLocked = false, sourceLocked = false;
    Interleave interleave;
    Task interleaving;
    Task* background[2] = {&interleaving, &tangentSums};
    JobShares::Batch interleaveBatch, sumsBatch;
};

// ---------------------------------------------------------------- one stream at a time

// The read of every stream in file order on this thread, each decoded
// straight into its component; packed normals and tangents wait for their
// predictions, made when first needed.
class OneByOneRead : StreamReadBase {
public:
    OneByOneRead(MetaStream& stream, D3DMesh& mesh, StreamBuffers& buffers, Scratch& scratchMemory)
        : StreamReadBase(stream, mesh, buffers, scratchMemory),
          sumFloats(MeshPrediction::ScratchFloats(n, MeshPrediction::Triangles(mesh), nullptr)) {}

    // False when refused (the reader that refused said why).
    bool Run(Q5VertexBuffer& posHeader) {
        if (!ReadPositions(posHeader)) return false;
        for (const StreamStep& step : kOrder)
            if ((f & step.bit) && !ReadStep(step)) return false;
        return true;
    }

private:
    // Where a raw stream lies in the file, to read it again for the tangents.
    struct RawAt {
        int position = -1;
        int vertSize = 0;
    };

    // Positions: always read, also kept on the CPU.
    bool ReadPositions(Q5VertexBuffer& h) {
        m.mPositions.resize(size_t(n));
        pos = reinterpret_cast<float*>(m.mPositions.data());
        const Slot& slot = layout.mSlots[eVertexStream_Position];
        bool ok = true;
        if (n == 0) ok = DropStream(s, h, "position", eDropPositions, scratch);
        else if (slot.mType == eVCT_Float)
            ok = h.SerializePositionToBufferFloat(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot), pos);
        else
            ok = h.SerializePositionToBufferFixed(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot),
                                                  &m.mPositionRangeLo, &m.mPositionRangeHi, pos);
        if (!ok) return false;
        if (m.mAnimatedVertexCount > 0) KeepAnimatedPositions();
        return true;
    }

    bool ReadStep(const StreamStep& step) {
        Q5VertexBuffer h;
        if (!ReadHeader(s, h, step.name, n)) return false;
        switch (step.bit) {
        case D3DMesh::eHasNormals:
            return ReadNormalLike(h, eVertexStream_Normal, step.name, [&] { return NormalPrediction(); }, &normalFloats);
        case D3DMesh::eHasNormals2:
            return ReadNormalLike(h, eVertexStream_Normal2, step.name, [&] { return NormalPrediction(); }, nullptr);
        case D3DMesh::eHasTangents:
            if (h.StoreCompressed() && layout.mSlots[eVertexStream_Tangent].mBuffer >= 0 && n > 0 &&
                ((!normalFloats && rawNormals.position < 0) || (!uvFloats && rawUV0.position < 0)))
                return Fail(s, "packed tangents need the normals and UV0 of the mesh");
            return ReadNormalLike(h, eVertexStream_Tangent, step.name, [&] { return TangentPrediction(); }, nullptr);
        case D3DMesh::eHasBlendWeights: {
            const Slot& slot = layout.mSlots[eVertexStream_BlendWeight];
            if (slot.mBuffer < 0 || n == 0) return DropStream(s, h, step.name, eDropWeights, scratch);
            return h.SerializeWeightToBuffer(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot));
        }
        case D3DMesh::eHasBlendIndices: {
            const Slot& slot = layout.mSlots[eVertexStream_BlendIndex];
            if (h.StoreCompressed()) return Fail(s, "the blend index stream cannot be packed");
            if (slot.mBuffer < 0 || n == 0) return DropStream(s, h, step.name, eDropRaw, scratch);
            return h.SerializeSingleIndexToBuffer(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot));
        }
        case D3DMesh::eHasUV0:
        case D3DMesh::eHasUV1: return ReadUV(h, step);
        case D3DMesh::eHasStream100:
        case D3DMesh::eHasStream200: return DropStream(s, h, step.name, eDropRaw, scratch);
        case D3DMesh::eHasVertexAlpha: {
            const Slot& slot = layout.mSlots[eVertexStream_Color];
            if (h.StoreCompressed()) return Fail(s, "the vertex alpha stream cannot be packed");
            if (slot.mBuffer < 0 || n == 0) return DropStream(s, h, step.name, eDropRaw, scratch);
            if (slot.mType == eVCT_Float) return h.SerializeAlphaToBuffer(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot));
            return h.SerializeAlphaAsColorToBuffer(s, &m, b.BufferOf(slot), slot.mOffset, b.StrideOf(slot));
        }
        default: return true;
        }
    }

    // (theta, phi) per vertex, made once; null when there is no memory.
    const float* NormalPrediction() {
        if (!predictedNormals && n > 0) {
            predictedNormals = scratch.Floats(n, 2);
            if (predictedNormals && !sums) sums = scratch.Floats(sumFloats);
            if (!sums) predictedNormals = nullptr;
            else MeshPrediction::PredictNormals(m, pos, n, predictedNormals, sums, nullptr);
        }
        return predictedNormals;
    }

    // From the decoded normals and UV0: packed streams were kept as they were
    // decoded; raw ones are read again from the file.
    const float* TangentPrediction() {
        if (!normalFloats) normalFloats = Reread(rawNormals, 3);
        if (!uvFloats) uvFloats = Reread(rawUV0, 2);
        if (!normalFloats || !uvFloats) return nullptr;
        float* out = scratch.Floats(n, 2);
        if (out && !sums) sums = scratch.Floats(sumFloats);
        if (!out || !sums) return nullptr;
        MeshPrediction::TangentFaceSums(m, pos, uvFloats, n, sums, nullptr);
        MeshPrediction::PredictTangents(normalFloats, n, sums, out, nullptr);
        return out;
    }

    float* Reread(const RawAt& at, int floats) {
        float* out = at.position >= 0 ? scratch.Floats(n, floats) : nullptr;
        if (!out) return nullptr;
        const int back = s.Tell();
        Q5VertexBuffer raw;
        raw.mNumVerts = n;
        raw.mVertSize = at.vertSize;
        s.Seek(at.position);
        const bool ok = raw.ReadFloats(s, floats, out);
        s.Seek(back);
        return ok ? out : nullptr;
    }

    // A normal-like stream into its component (or dropped), decoded with a
    // prediction; keep: where its floats go for the tangent prediction.
    template <class Predict>
    bool ReadNormalLike(Q5VertexBuffer& h, int stream, const char* name, Predict&& predict, float** keep) {
        const Slot& slot = layout.mSlots[stream];
        if (slot.mBuffer < 0 || n == 0) return DropStream(s, h, name, eDropNormals, scratch);
        const float* predicted = h.StoreCompressed() ? predict() : nullptr;
        if (h.StoreCompressed() && !predicted) return Fail(s, "no memory to predict the normals");
        float* out = nullptr;
        if (keep && keepForTangents && !h.StoreCompressed()) rawNormals = {s.Tell(), h.mVertSize};
        if ((keep && keepForTangents && h.StoreCompressed()) || m.mAnimatedVertexCount > 0) {
            out = scratch.Floats(n, 3);
            if (!out) return Fail(s, "no memory to decode the mesh");
            if (keep) *keep = out;
        }
        Q5VertexBuffer* const dst = b.BufferOf(slot);
        const bool ok = slot.mType == eVCT_Float
                            ? h.SerializeNormalToBufferFloat(s, &m, dst, slot.mOffset, b.StrideOf(slot), predicted, out)
                            : h.SerializeNormalToBufferFixed(s, &m, dst, slot.mOffset, b.StrideOf(slot), predicted, out);
        if (!ok) return false;
        if (out && m.mAnimatedVertexCount > 0) KeepAnimatedNormals(out);
        return true;
    }

    bool ReadUV(Q5VertexBuffer& h, const StreamStep& step) {
        const bool uv0 = step.bit == D3DMesh::eHasUV0;
        const Slot& slot = layout.mSlots[uv0 ? eVertexStream_UV0 : eVertexStream_UV1];
        if (slot.mBuffer < 0 || n == 0) return DropStream(s, h, step.name, eDropUVs, scratch);
        float* out = nullptr;
        if (uv0 && keepForTangents && !h.StoreCompressed()) rawUV0 = {s.Tell(), h.mVertSize};
        if (uv0 && keepForTangents && h.StoreCompressed()) {
            out = uvFloats = scratch.Floats(n, 2);
            if (!out) return Fail(s, "no memory to decode the mesh");
        }
        float& su = uv0 ? m.mUV0ScaleU : m.mUV1ScaleU;
        float& sv = uv0 ? m.mUV0ScaleV : m.mUV1ScaleV;
        Q5VertexBuffer* const dst = b.BufferOf(slot);
        if (slot.mType == eVCT_Float) {
            const bool ok = h.SerializeUVToBufferFloat(s, &m, dst, slot.mOffset, b.StrideOf(slot), out);
            su = sv = 1.0f;
            return ok;
        }
        const bool ok = h.SerializeUVToBufferFixed(s, &m, dst, slot.mOffset, b.StrideOf(slot), uv0 ? 64.0f : 2.0f, out);
        su = h.mUVScaleU;
        sv = h.mUVScaleV;
        return ok;
    }

    const size_t sumFloats;

    float* pos = nullptr;
    float* predictedNormals = nullptr;
    float* sums = nullptr;   // the predictors' scratch, taken once
    float* normalFloats = nullptr;
    float* uvFloats = nullptr;
    RawAt rawNormals, rawUV0;
};

}  // namespace

void D3DMesh::SetJobManager(JobManager_Async* jobs, int minVertices) {
    static std::unique_ptr<JobShares> sOwned;
    gShares = nullptr;
    sOwned.reset();   // waits for helpers still queued on the old queue
    if (jobs) sOwned.reset(new JobShares(jobs));
    gShares = sOwned.get();
    gMinSharedVertices = minVertices;
}

bool D3DMesh::ReadStreams(MetaStream& s) {
    const bool gl2 = Above().mIsOpenGL2 ? Above().mIsOpenGL2() : true;
    Scratch scratch;
    JobShares* const shares = gShares;
    IndexRead indices;
    if ((mFlags.mFlags & eHasIndexBuffer) && !ReadIndexBuffer(s, *this, shares != nullptr, indices)) return false;

    mbToonLightingES11 = !gl2 && mbToonLighting;
    mbSimpleLights = mbToonLightingES11;
    const Layout layout = BuildLayout(*this, gl2);

    Q5VertexBuffer posHeader;
    const String posFault = PositionHeaderFault(s, posHeader);
    const int n = posHeader.mNumVerts;
    // Shared among the workers: packed positions of a mesh large enough to pay for the hand-over.
    const bool inShares = shares && posFault.empty() && posHeader.StoreCompressed() && n > 0 && n >= gMinSharedVertices;
    if (!inShares && !SettleIndices(s, *this, indices)) return false;
    if (!posFault.empty()) return Fail(s, posFault);
    if (!indices.pending && !CheckRanges(s, *this, n, indices.largest)) return false;

    StreamBuffers buffers(layout, n);
    if (!buffers.Create()) {
        // What the one-thread read would have refused first.
        if (!SettleIndices(s, *this, indices) || !CheckRanges(s, *this, n, -1)) return false;
        return Fail(s, "no memory for the vertices");
    }
    if (inShares) {
        SharedRead read(s, *this, buffers, posHeader, scratch, *shares);
        if (!read.Run(indices.pending ? &indices.block : nullptr)) return false;   // it said why
        return buffers.Publish(s, *this);
    }
    assert(!indices.pending);
    RawStreamsRead rawRead(s, *this, layout, buffers.main, buffers.source, buffers.mainStride);
    const RawRead raw = rawRead.Run(posHeader);
    if (raw == eRawRefused) return false;   // the check said why
    if (raw == eRawRead) return buffers.Publish(s, *this);
    OneByOneRead read(s, *this, buffers, scratch);
    return read.Run(posHeader) && buffers.Publish(s, *this);
}

MetaOpResult D3DMesh::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                              const MetaMemberDescription* pMember, void* pUserData) {
    D3DMesh& m = *static_cast<D3DMesh*>(pObj);
    MetaStream& s = *static_cast<MetaStream*>(pUserData);
    if (s.IsWrite()) {
        m.mVersion = 1;
        m.mFlags.Clear(eStreamBits);
        // Indices without the positions they index would make a file the reader refuses.
        const bool indices = m.mpIndexBuffer && m.mpStreams[eStreamPositions];
        if (indices) m.mFlags.Set(eHasIndexBuffer);
        for (int i = 0; i < eSeparateStreamCount; ++i)
            if (m.mpStreams[i]) m.mFlags.Set(eHasPositions << i);
        if (Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) != eMetaOp_Succeed) return eMetaOp_Fail;
        // The stream section in raw form, from the separate streams (an empty position stream when none).
        if (indices) {
            PerformMetaSerialize(&s, m.mpIndexBuffer);
            m.mpIndexBuffer->Serialize(s, nullptr);
        }
        static const int kFileOrder[] = {eStreamPositions, eStreamNormals, eStreamBlendWeights, eStreamBlendIndices,
                                         eStreamUV0, eStreamUV1, eStreamUnknown100, eStreamUnknown200,
                                         eStreamTangents, eStreamAlpha, eStreamNormals2};
        for (int i : kFileOrder) {
            Q5VertexBuffer empty;
            Q5VertexBuffer* b = m.mpStreams[i] ? m.mpStreams[i] : (i == eStreamPositions ? &empty : nullptr);
            if (!b) continue;
            b->mFlags.Clear(1);
            PerformMetaSerialize(&s, b);
            b->Serialize(s);
        }
        return s.GetErrorBits() ? eMetaOp_Fail : eMetaOp_Succeed;
    }

    m.ClearLoaded();
    SetReading reading;
    reading.mpStream = &s;
    SetReading* outer = tSetReading;
    tSetReading = &reading;
    const bool membersOk = Meta::MetaOperation_Serialize(pObj, pDesc, pMember, pUserData) == eMetaOp_Succeed &&
                           !(s.GetErrorBits() & (MetaStream::eMetaStreamError_Corrupt | MetaStream::eMetaStreamError_IO));
    tSetReading = outer;
    bool ok = membersOk || Fail(s, "the mesh's members cannot be read");
    if (ok && reading.mbSkipped && reading.mRead < m.mTriangleSets.GetSize()) {
        ConsoleMessage(0) << kWho << ": " << s.GetName() << ": " << (m.mTriangleSets.GetSize() - reading.mRead)
                          << " triangle sets after an octree are dropped\n";
        m.mTriangleSets.Clear(reading.mRead);
    }
    if (ok) ok = CheckRecords(s, m);
    if (ok) {
        const BoundingBox& b = m.mBoundingBox;
        m.mPositionRangeLo = std::min({b.mMin.x, b.mMin.y, b.mMin.z, -0.5f});
        m.mPositionRangeHi = std::max({b.mMax.x, b.mMax.y, b.mMax.z, 0.5f});
        if (m.mFlags.Test(eHasBlendWeights)) m.mbDeformable = true;
        ok = m.ReadStreams(s);
    }
    if (!ok) {
        // A refused mesh loads nothing.
        m.ClearLoaded();
        return eMetaOp_Fail;
    }
    ObjCacheMgr::ShowProgress();
    if (!m.mPositions.empty()) m.ComputeTriangleSetBounds();
    m.mbLowQualityRender = RenderDevice::mbForceLowQualityRender || RenderDevice::mbLowQualityRender;
    for (TriangleSet& set : m.mTriangleSets) m.SetupShaders(set);
    return eMetaOp_Succeed;
}
