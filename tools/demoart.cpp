// Writes the demo's art that no text tool makes yet into a folder: the
// crate's and the hero's textures ("demo_crate.d3dtx", "demo_hero.d3dtx",
// 64 x 64 checkers), the skinned figure "demo_hero.d3dmesh" on the skeleton
// "demo_hero.skl", its wave ("demo_wave.anm") that sways its top joint, its
// walk cycle ("demo_walk.anm"), the lips of line 1 ("demo_line.anm") and of
// line 2 ("2.anm"), its lip sync ("demo_mouth.ptable": the phoneme AA nods the
// top joint with "demo_mouth_open.anm", MM straightens it with
// "demo_mouth_shut.anm"), the input mapper "demo_keys.imap" (the player's controls; the H key calls
// "DemoOnKeyH") and the rule set "demo.rules" (the game logic's "Chapter"
// becomes 2 once its "Hero Walked" is true). The scene, its property sets,
// the crate, the floor and the chores are made from text in demo/Source by
// the text tools.
// Usage: demoart FOLDER
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <map>
#include <string>
#include <tuple>

#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Animation/Animation.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PhonemeKey.h"
#include "Animation/PhonemeTable.h"
#include "Animation/SingleValue.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "GameRules/Rules.h"
#include "Render/RenderServices.h"
#include "Scene/Skeleton.h"
#include "MeshWriter.h"
#include "ToolIO.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"

static const char kUsage[] = "usage: demoart FOLDER\n";
static String sFolder;
static std::map<FileInterface*, String> sWriting;   // streams written to memory, saved when closed

static FileInterface* OpenFile(const String& name, int mode) {
    FileMemory* file = new FileMemory();
    file->Open(name, mode, 0);
    file->SetFilename(name);
    if (mode & eFileMode_Write) {
        sWriting[file] = name;
        return file;
    }
    std::FILE* in = std::fopen((sFolder + "/" + name).c_str(), "rb");
    if (!in) {
        delete file;
        return nullptr;
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) file->Write(buf, (int)n);
    std::fclose(in);
    file->Seek(0, eSeek_Begin);
    return file;
}

// A written file is saved (through its temporary file) only when all its bytes
// were written; the answer is the stream's, so a failed save fails the write.
static bool CloseFile(FileInterface* file, bool keep) {
    bool ok = true;
    const auto it = sWriting.find(file);
    if (it != sWriting.end()) {
        std::string bytes((size_t)file->FileSize(), '\0');
        file->Seek(0, eSeek_Begin);
        file->Read(bytes.data(), (int)bytes.size());
        ok = keep && ToolWriteFile("demoart", (sFolder + "/" + it->second).c_str(), bytes);
        sWriting.erase(it);
    }
    file->Close();
    delete file;
    return ok;
}

template <class T>
static bool Write(T& obj, const String& name) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
    const bool ok = PerformMetaSerialize(&stream, &obj);
    return stream.Close() && ok;
}

struct Tones { int r, g, b; };

// A 64 x 64 checker of two tones in 565, without mipmaps.
static bool WriteCheckerTexture(const char* name, const char* importName, Tones light, Tones dark) {
    const int w = 64, hgt = 64;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            const bool isDark = ((x / 16) + (y / 16)) % 2 == 1;
            const Tones t = isDark ? dark : light;
            const int r = t.r, g = t.g, b = t.b;
            const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            pixels.push_back(uint8_t(v));
            pixels.push_back(uint8_t(v >> 8));
        }
    const uint32_t header[13] = {52, uint32_t(hgt), uint32_t(w), 0, 0x13, uint32_t(pixels.size()), 16,
                                 0, 0, 0, 0, 0x21525650u, 1};
    std::vector<uint8_t> pvr(52 + pixels.size());
    std::memcpy(pvr.data(), header, 52);
    std::memcpy(pvr.data() + 52, pixels.data(), pixels.size());
    Q5SamplerStateBlock::Initialize();
    Q5Texture tex;
    tex.mName = String(name);
    tex.mImportName = String(importName);
    tex.mNumMipLevels = 1;
    tex.mbIsMipMapped = false;
    tex.mWidth = unsigned(w);
    tex.mHeight = unsigned(hgt);
    tex.mTextureDataFormats = Flags(0x400);
    tex.mAlphaMode = Q5Texture::eTxNoAlpha;
    MetaStream out;
    bool ok = out.Open(name, MetaStream::eMetaStream_Write) && PerformMetaSerialize(&out, &tex);
    if (ok) {
        uint32_t n = uint32_t(pvr.size());
        out.serialize_uint32(n);
        out.serialize_bytes(pvr.data(), int(pvr.size()));
    }
    return out.Close() && ok;
}

// The figure: two strips 0.6 wide and 2.4 tall crossed at right angles (it
// shows whichever way it faces), the first in two columns of quads, the
// second in one, each in two rows and lit on both sides (each side has
// vertices of its own, with its own normal); the lower rows ride the joint
// "root", the top row the joint "top".
static bool WriteHero(const char* name, const char* texture) {
    MeshWriter::Mesh m;
    m.members.mName = String(name);
    const float w = 0.3f;
    const float rows[] = {0.0f, 1.2f, 2.4f};
    const int columns[] = {3, 2};   // vertices across each strip
    std::map<std::tuple<int, int, int, int>, uint16_t> index;   // (side, strip, row, column)
    auto add = [&](int side, int strip, int row) {
        const float n = side == 0 ? 1.0f : -1.0f;
        for (int c = 0; c < columns[strip]; ++c) {
            const float u = float(c) / float(columns[strip] - 1), across = -w + 2.0f * w * u;
            index[{side, strip, row, c}] = uint16_t(m.positions.size());
            m.positions.push_back(strip == 0 ? MeshWriter::V3{across, rows[row], 0} : MeshWriter::V3{0, rows[row], across});
            m.normals.push_back(strip == 0 ? MeshWriter::V3{0, 0, -n} : MeshWriter::V3{n, 0, 0});
            m.uv0.push_back(u);
            m.uv0.push_back(1.0f - 0.5f * float(row));
        }
    };
    // Vertices by joint: the lower two rows of both sides of both strips, then their top rows.
    for (int side = 0; side < 2; ++side)
        for (int strip = 0; strip < 2; ++strip)
            for (int row = 0; row < 2; ++row) add(side, strip, row);
    const int lowerVerts = int(m.positions.size());
    for (int side = 0; side < 2; ++side)
        for (int strip = 0; strip < 2; ++strip) add(side, strip, 2);
    for (int side = 0; side < 2; ++side)
        for (int strip = 0; strip < 2; ++strip)
            for (int row = 0; row < 2; ++row)
                for (int c = 0; c + 1 < columns[strip]; ++c) {
                    const uint16_t a = index[{side, strip, row, c}], b = index[{side, strip, row, c + 1}],
                                   cc = index[{side, strip, row + 1, c}], d = index[{side, strip, row + 1, c + 1}];
                    // Each side winds towards its own normal.
                    if (side == 0) m.indices.insert(m.indices.end(), {a, d, b, a, cc, d});
                    else m.indices.insert(m.indices.end(), {a, b, d, a, d, cc});
                }
    D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, 0, int(m.indices.size() / 3));
    m.members.mDiffuseTextureNames.Push_Back(String(texture));
    set.mDiffuseTextureIndex = 0;
    set.mhDiffuseMap = Handle<Q5Texture>(String(texture));
    set.mAlphaMode = 0;
    m.members.mbDeformable = true;
    // Skinned on the CPU, which both GL versions draw alike: the lower rows ride "root", the top row "top".
    for (const char* bone : {"root", "top"}) m.members.mBoneData.Push_Back().mBoneName = Symbol(bone);
    for (size_t v = 0; v < m.positions.size(); ++v) m.weights.insert(m.weights.end(), {1.0f, 0.0f, 0.0f});
    D3DMesh::SkinningEntry& lower = m.members.mSkinningData.Push_Back();
    lower.mNumVerts = lowerVerts;
    lower.mBoneCount = 1;
    lower.mBoneIndex[0] = 0;
    D3DMesh::SkinningEntry& upper = m.members.mSkinningData.Push_Back();
    upper.mNumVerts = int(m.positions.size()) - lowerVerts;
    upper.mBoneCount = 1;
    upper.mBoneIndex[0] = 1;
    MeshWriter::SetBounds(m);
    MetaStream out;
    if (!out.Open(name, MetaStream::eMetaStream_Write)) return false;
    MeshWriter::Write(out, m);
    return out.Close();
}

static bool WriteHeroSkeleton(const char* name) {
    Skeleton s;
    Skeleton::Entry& root = s.mEntries.Push_Back();
    root.mJointName = Symbol("root");
    root.mParentIndex = -1;
    Skeleton::Entry& top = s.mEntries.Push_Back();
    top.mJointName = Symbol("top");
    top.mParentIndex = 0;
    top.mLocalPos = Vector3(0, 1.2f, 0);
    return Write(s, name);
}

// The top joint sways 35 degrees to each side about the view axis and back, in two seconds.
static bool WriteWave(const char* name) {
    Animation anim;
    anim.mName = Symbol(name);
    anim.mLength = 2.0f;
    auto* v = new KeyframedValue<Quaternion>();
    v->mName = Symbol("top");
    v->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetSkeleton) << AnimationValueInterfaceBase::eTargetTypeShift;
    const float a = 0.61086524f;   // 35 degrees
    for (auto [t, angle] : {std::pair<float, float>{0.0f, 0.0f}, {0.5f, a}, {1.5f, -a}, {2.0f, 0.0f}}) {
        auto& k = v->mSamples.Push_Back();
        k.mTime = t;
        k.mTangentMode = eTangentSmooth;
        k.mValue = Quaternion(Vector3(0, 0, 1), angle);
    }
    v->ComputeRecipTimes();
    anim.AddAnimatedValue(v);
    return Write(anim, name);
}

// One step cycle of the walk: the root travels forward 2 units a second
// (the speed the path mover walks at) while the top joint rocks forward and
// back, once a step.
static bool WriteWalk(const char* name) {
    Animation anim;
    anim.mName = Symbol(name);
    anim.mLength = 1.0f;
    auto* travel = new SingleValue<Vector3>(Vector3(0, 0, 2.0f));
    travel->mName = Symbol("relativeNode");
    travel->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetMover) << AnimationValueInterfaceBase::eTargetTypeShift;
    anim.AddAnimatedValue(travel);
    auto* v = new KeyframedValue<Quaternion>();
    v->mName = Symbol("top");
    v->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetSkeleton) << AnimationValueInterfaceBase::eTargetTypeShift;
    const float a = 0.2617994f;   // 15 degrees
    for (auto [t, angle] : {std::pair<float, float>{0.0f, 0.0f}, {0.25f, a}, {0.75f, -a}, {1.0f, 0.0f}}) {
        auto& k = v->mSamples.Push_Back();
        k.mTime = t;
        k.mTangentMode = eTangentSmooth;
        k.mValue = Quaternion(Vector3(1, 0, 0), angle);
    }
    v->ComputeRecipTimes();
    anim.AddAnimatedValue(v);
    return Write(anim, name);
}

// The lip sync of a line of the language databases: the top joint nods with
// its syllables, one in 0.3 s (line 1: five in a second and a half).
static bool WriteLineLips(const char* name, int syllables) {
    Animation anim;
    anim.mName = Symbol(name);
    anim.mLength = 0.3f * float(syllables);
    auto* v = new KeyframedValue<Quaternion>();
    v->mName = Symbol("top");
    v->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetSkeleton) << AnimationValueInterfaceBase::eTargetTypeShift;
    const Quaternion open(Vector3(1, 0, 0), -0.52359878f);   // as the phoneme AA
    for (int k = 0; k <= 2 * syllables; ++k) {
        auto& key = v->mSamples.Push_Back();
        key.mTime = 0.15f * float(k);
        key.mTangentMode = eTangentSmooth;
        key.mValue = k % 2 ? open : Quaternion::kIdentity;
    }
    v->ComputeRecipTimes();
    anim.AddAnimatedValue(v);
    return Write(anim, name);
}

// A pose of the figure's top joint, held.
static bool WriteTopPose(const char* name, const Quaternion& q) {
    Animation anim;
    anim.mName = Symbol(name);
    anim.mLength = 0.3f;
    auto* v = new SingleValue<Quaternion>();
    v->mName = Symbol("top");
    v->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetSkeleton) << AnimationValueInterfaceBase::eTargetTypeShift;
    v->mValue = q;
    anim.AddAnimatedValue(v);
    return Write(anim, name);
}

// The mouth of the figure: the phoneme AA tips its top joint 30 degrees
// towards the camera, MM sets it straight again.
static bool WriteMouth(const char* table, const char* open, const char* shut) {
    PhonemeTable mouth;
    mouth.mName = String(table);
    mouth.mAnimations[Symbol("AA")].mAnimation.SetFileName(String(open));
    mouth.mAnimations[Symbol("MM")].mAnimation.SetFileName(String(shut));
    return WriteTopPose(open, Quaternion(Vector3(1, 0, 0), -0.52359878f)) && WriteTopPose(shut, Quaternion::kIdentity) &&
           Write(mouth, table);
}

static bool WriteKeys(const char* name) {
    InputMapper keys;
    keys.mName = String(name);
    InputMapper::EventMapping& h = keys.mMappedEvents.Push_Back();
    h.mInputCode = 'H';
    h.mEvent = InputMapper::eEventType_Begin;
    h.mScriptFunction = String("DemoOnKeyH");
    // The player's controls (demo_play.lua): the left button, the choice
    // numbers, the language, save, load and Escape (F5 and F9 are 116, 120).
    const struct { int mCode; const char* mFunction; } kControls[] = {
        {eInputCode_MouseLeftButton, "DemoOnClick"}, {'1', "DemoOnChoiceKey"}, {'2', "DemoOnChoiceKey"},
        {'L', "DemoOnLanguageKey"}, {116, "DemoOnSaveKey"}, {120, "DemoOnLoadKey"}, {27, "DemoOnEscape"},
    };
    for (const auto& c : kControls) {
        InputMapper::EventMapping& m = keys.mMappedEvents.Push_Back();
        m.mInputCode = c.mCode;
        m.mEvent = InputMapper::eEventType_Begin;
        m.mScriptFunction = String(c.mFunction);
    }
    return Write(keys, name);
}

// The story's one rule: once the hero has walked, the game is in chapter 2
// (the rule then turns itself off, and a save keeps that).
static bool WriteRules(const char* name) {
    Rules rules;
    Rule* walked = new Rule();
    walked->mName = "Hero Walked";
    walked->mFlags.Set(Rule::eDeactivateAfterChange);
    LogicGroup::LogicItem cond(LogicGroup::msGameLogicName);
    cond.SetKeyValue(Symbol("Hero Walked"), true);
    walked->mConditions.mItems[LogicGroup::msGameLogicName] = cond;
    // Script numbers are floats.
    LogicGroup::LogicItem act(LogicGroup::msGameLogicName);
    act.SetKeyValue(Symbol("Chapter"), 2.0f);
    act.mKeyActionList[Symbol("Chapter")] = LogicGroup::eSet;
    walked->mActions.mItems[LogicGroup::msGameLogicName] = act;
    rules.AddRule(walked->mName, walked);
    return Write(rules, name);
}

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "demoart", kUsage); rc >= 0) return rc;
    if (argc != 2) return ToolUsage("demoart", kUsage);
    std::error_code ec;
    if (!std::filesystem::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "demoart: no such folder \"%s\"\n", argv[1]);
        return 1;
    }
    sFolder = argv[1];
    StdGlobals::Initialize();
    MetaStream::Initialize();
    GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
    MetaStream::SetFileSystem(&OpenFile, &CloseFile);
    Animation_RegisterTypes();
    Rules_RegisterTypes();
    ObjCacheMgr cache;   // handles name their files here
    bool ok = true;
    ok &= WriteCheckerTexture("demo_crate.d3dtx", "demo_crate.png", {230, 170, 90}, {150, 90, 40});
    ok &= WriteCheckerTexture("demo_hero.d3dtx", "demo_hero.png", {90, 170, 230}, {40, 90, 160});
    ok &= WriteHero("demo_hero.d3dmesh", "demo_hero.d3dtx");
    ok &= WriteHeroSkeleton("demo_hero.skl");
    ok &= WriteWave("demo_wave.anm");
    ok &= WriteWalk("demo_walk.anm");
    ok &= WriteLineLips("demo_line.anm", 5);
    // Line 2 names no animation: the game looks for its lips under its id.
    ok &= WriteLineLips("2.anm", 2);
    ok &= WriteKeys("demo_keys.imap");
    ok &= WriteRules("demo.rules");
    ok &= WriteMouth("demo_mouth.ptable", "demo_mouth_open.anm", "demo_mouth_shut.anm");
    std::printf("demoart: %s \"%s\"\n", ok ? "wrote" : "failed to write", sFolder.c_str());
    return ok ? 0 : 1;
}
