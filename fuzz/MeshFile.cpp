// Fuzzes the mesh file reader on a headless ES 2.0 context. The first input
// byte picks the form: with bit 7 set, the rest is the whole body after the
// header of an empty mesh's file; else a small valid mesh is written (its
// streams, packing, skinning case and GL version chosen by the next two
// bytes) and the remaining bytes, taken in threes (offset low, offset high,
// value), overwrite its bytes, so every part of the stream section is reached.
// Bit 5 of the first byte loads with a job queue of two workers, every packed
// mesh decoded in shares. Any input must load or be refused cleanly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../tools/MeshWriter.h"
#include "FileSystem/FileMemory.h"
#include "FuzzStreamFile.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/JobManager_Async.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/GL/GLApi.h"
#include "Render/D3DMesh.h"
#include "Render/RenderServices.h"
#include "Shell/EAGLView.h"

namespace {

struct Body : FuzzStreamFile {
    Body() : FuzzStreamFile("fuzz.d3dmesh") {}
};

std::vector<char> Write(MeshWriter::Mesh& m) {
    Body file;
    MetaStream out;
    out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
    MeshWriter::Write(out, m);
    out.Close();
    return file.Bytes();
}

MeshWriter::Mesh Small(uint8_t a, uint8_t b) {
    MeshWriter::Mesh m;
    const int n = 4 + (a & 7);
    for (int i = 0; i < n; ++i) {
        const float t = float(i);
        m.positions.push_back({t, t * t * 0.1f, 1.0f - t});
        m.normals.push_back({0.0f, 0.6f, 0.8f});
        m.uv0.insert(m.uv0.end(), {t * 0.5f, 1.0f - t * 0.25f});
    }
    for (int i = 0; i + 2 < n; ++i) m.indices.insert(m.indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    MeshWriter::AddSet(m, 0, n - 2);
    if (a & 0x08) m.tangents = m.normals;
    if (a & 0x10) m.uv1 = m.uv0;
    if (a & 0x20) m.alpha.assign(size_t(n), 0.5f);
    if (a & 0x40) m.weights.assign(size_t(n) * 3, 0.5f);
    if (a & 0x80) m.blendIndices.assign(size_t(n), 3);
    if (b & 0x01) m.normals2 = m.normals;
    if (b & 0x02) {
        m.members.mBoneData.Push_Back();
        D3DMesh::SkinningEntry& run = m.members.mSkinningData.Push_Back();
        run.mNumVerts = unsigned(n);
        run.mBoneCount = 1;
    }
    m.members.mbToonRendering = b & 0x04;
    m.packed = b & 0x08;
    m.packedIndices = b & 0x10;
    if (b & 0x20) m.stream100.assign(size_t(n) * 4, 1);
    if (b & 0x40) {
        m.members.mFlags.Set(D3DMesh::eRigidBonePalette);
        m.members.mBonePalettes.Push_Back().Push_Back();
        m.members.mTriangleSets[0].mBonePaletteIndex = 0;
        m.members.mTriangleSets[0].mBoneMatrixIndex = 0;
    }
    MeshWriter::SetBounds(m);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<EAGLView> sView = [] {
        Thread::InitMainThread();
        ConsoleBase::Get().SetEchoToStdErr(false);
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = config.mHeight = 16;
        std::unique_ptr<EAGLView> v(EAGLView::initWithConfig(config));
        if (v) gGL.Load(v->GetDisplay()->IsOpenGL2());
        return v;
    }();
    if (size < 3) return 0;
    std::vector<char> bytes;
    bool gl2 = true;
    if (data[0] & 0x80) {
        static const std::vector<char> kHeader = [] {
            MeshWriter::Mesh empty;
            return FuzzStreamHeader("fuzz.d3dmesh", Write(empty));
        }();
        bytes = kHeader;
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    } else {
        MeshWriter::Mesh m = Small(data[1], data[2]);
        gl2 = !(data[0] & 0x40);
        bytes = Write(m);
        for (size_t i = 3; i + 2 < size && !bytes.empty(); i += 3)
            bytes[(size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size()] = char(data[i + 2]);
    }
    GetRenderServices().mMesh.mIsOpenGL2 = [gl2] { return gl2; };
    static JobManager_Async sJobs(2);
    static int sShared = -1;
    const int shared = (data[0] & 0x20) ? 1 : 0;
    if (shared != sShared) D3DMesh::SetJobManager(shared ? &sJobs : nullptr, 0);
    sShared = shared;
    Body input;
    MetaStream in;
    if (!FuzzOpenForRead(in, input, bytes)) return 0;
    D3DMesh mesh;
    PerformMetaSerialize(&in, &mesh);
    return 0;
}
