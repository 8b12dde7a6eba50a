// Skeletons from arbitrary bytes, two ways: read as a "skl" file through the
// object cache, or (first byte odd) taken as joints (parent index, pose) that
// are written as a "skl" file first, so bad parents and odd floats reach
// Build however rarely mutation finds a readable file. Either way the skeleton
// is set up, built under an agent-less node, posed and turned into matrices.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzNamedFile.h"
#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Scene/Agent.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

// Joints of 1 + 4 * 4 bytes: the parent index, then position and a rotation axis.
static void WriteJoints(const uint8_t* data, size_t size) {
    Skeleton s;
    constexpr size_t kJoint = 1 + 4 * sizeof(float);
    for (size_t at = 0; at + kJoint <= size && s.mEntries.GetSize() < 256; at += kJoint) {
        float f[4];
        std::memcpy(f, data + at + 1, sizeof f);
        Skeleton::Entry& e = s.mEntries.Push_Back();
        e.mJointName = Symbol(("j" + std::to_string(s.mEntries.GetSize())).c_str());
        e.mParentIndex = (int)(int8_t)data[at];
        e.mLocalPos = Vector3(f[0], f[1], f[2]);
        e.mLocalQuat = Quaternion(Vector3(f[1], f[2], f[0]), f[3]);
        e.mAnimTranslationScale = Vector3(f[3], 1.0f, f[0]);
        e.mFlags.mFlags = data[at];
    }
    MetaStream stream;
    if (stream.Open("fuzz.skl", MetaStream::eMetaStream_Write)) {
        PerformMetaSerialize(&stream, &s);
        stream.Close();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.skl";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        GetObjectModelServices().mCache.mResourceExists = [](const String& name) { return name.Lowered() == "fuzz.skl"; };
        Skeleton::RegisterTypes();
        return true;
    }();
    (void)sReady;
    if (size > 0 && (data[0] & 1)) WriteJoints(data + 1, size - 1);
    else sBytes.assign(reinterpret_cast<const char*>(data), size);
    ObjCacheMgr* cache = new ObjCacheMgr();
    Handle<Skeleton> handle("fuzz.skl");
    if (Skeleton* s = handle.GetObject()) {
        s->ComputeRestTransforms();
        Ptr<Node> top = Node::Allocate();
        if (SkeletonInstance* inst = Skeleton::Build(nullptr, top, handle)) {
            inst->UpdateAnimation();
            Matrix4 bones[64];
            inst->PrepareLinearBoneArray(bones, 64);
            inst->ResetHomogenousInfo(handle);
            delete inst;
        }
    }
    handle.Clear();
    delete cache;
    return 0;
}
