// Turns a 3D file read by Assimp (glTF 2.0 first; OBJ, FBX, Collada and the
// rest Assimp reads) into the engine's resources: one mesh with a triangle set
// per material, the skeleton of its joints, one animation per clip and the
// textures of its materials.
//
// Conventions: the source is right-handed with y up (Assimp's own frame, and
// glTF's); the engine is left-handed with y up and the camera looking along
// +z. Points map as (x, y, z) -> (x, y, -z) times the unit scale (metres per
// source unit), rotations as (x, y, z, w) -> (-x, -y, z, w), and every
// triangle's winding is reversed so that its front stays its front. UVs keep
// glTF's top-left origin, which is the engine's.
//
// Joints: rotation and translation only. A uniform scale of a node is folded
// into the translations below it and into the vertices; a scale that is not
// uniform or that is animated is said and left out. The skeleton's rest pose
// is the nodes' own pose; a skin bound in another pose is placed in it.
//
// Skinning is on the CPU, which both GL versions draw alike: at most three
// bones a vertex (the lightest are dropped, and said), the vertices in runs of
// one bone set each.
#pragma once

#include <sstream>

#include <assimp/BaseImporter.h>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/CompressedKeys.h"
#include "Animation/KeyframedValue.h"
#include "Containers/StdGlobals.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5SamplerStateBlock.h"
#include "MeshWriter.h"
#include "Render/RenderServices.h"
#include "Scene/Skeleton.h"
#include "TextureWriter.h"
#include "ToolMetaIO.h"

namespace SceneImport {

// The post-processing the importer asks of Assimp (after looking at the file
// as read, so that what it changes can be said).
constexpr unsigned kPostProcess = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_LimitBoneWeights | aiProcess_GenSmoothNormals | aiProcess_FlipUVs;
constexpr int kMaxBonesPerVertex = 3;   // the skinning kernels' limit
constexpr int kMaxVertices = 65536;     // 16-bit indices
constexpr int kMaxTextureSize = 2048;
constexpr int kMaxPaletteBones = 18;    // the skinning shader's bone matrices
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 26;   // a picture larger is refused, not decoded

struct Options {
    std::string name;        // the base of the output names
    float unitScale = 0.0f;  // metres per source unit; 0: the file's own (1 unless it says)
    bool packed = false;     // bit-packed streams
    float sampleRate = 0.0f; // keys a second for the animations; 0: key for key
    bool compressed = false; // the joints' keys as compressed keys instead of keyframed values
    bool gpuPalettes = false; // the GPU form: one bone a vertex from per-set palettes, instead of CPU skinning
    bool ownNames = false;   // clips and textures named as the file names them, without the NAME_ prefix
    std::string rootMotion;  // the joint whose travel moves the agent (its "relativeNode" speed), not the joint
};

struct Output {
    MeshWriter::Mesh mesh;
    bool hasSkeleton = false;
    Skeleton skeleton;
    struct Clip {
        std::string file;
        std::unique_ptr<Animation> animation;   // keyframed values, written as compressed keys when asked
        bool compressed = false;
    };
    std::vector<Clip> animations;
    std::vector<TextureWriter::Texture> textures;
    std::vector<std::string> notes;   // what was changed or left out, one line each
    std::string error;                // set when the file is refused
};

// ---------------------------------------------------------------- math

struct Rigid {
    aiQuaternion rot;
    aiVector3D pos;
};

inline aiMatrix4x4 ToMatrix(const Rigid& r) {
    aiMatrix4x4 m(aiMatrix4x4(r.rot.GetMatrix()));
    m.a4 = r.pos.x, m.b4 = r.pos.y, m.c4 = r.pos.z;
    return m;
}

// The rotation and translation of a matrix, and its scale.
inline Rigid Split(const aiMatrix4x4& m, aiVector3D* scale = nullptr) {
    aiVector3D s, p;
    aiQuaternion q;
    m.Decompose(s, q, p);
    if (scale) *scale = s;
    q.Normalize();
    return {q, p};
}

inline bool Uniform(const aiVector3D& s) {
    return std::fabs(s.x - s.y) <= 1e-4f * std::fabs(s.x) && std::fabs(s.x - s.z) <= 1e-4f * std::fabs(s.x);
}

inline float MeanScale(const aiVector3D& s) { return (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f; }

inline aiMatrix4x4 Scaling(float s) {
    aiMatrix4x4 m;
    m.a1 = m.b2 = m.c3 = s;
    return m;
}

// Into the engine's frame: z mirrored, lengths in metres.
inline Vector3 Point(const aiVector3D& p, float unit) { return Vector3(p.x * unit, p.y * unit, -p.z * unit); }
inline Vector3 Direction(const aiVector3D& d) { return Vector3(d.x, d.y, -d.z); }
inline Quaternion Rotation(const aiQuaternion& q) { return Quaternion(-q.x, -q.y, q.z, q.w); }

inline bool NearIdentity(const aiMatrix4x4& m, float tolerance) {
    const aiMatrix4x4 id;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m[r][c] - id[r][c]) > tolerance) return false;
    return true;
}

// ---------------------------------------------------------------- pictures

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

inline bool DecodePNG(const unsigned char* data, size_t size, Picture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (uint64_t(image.width) * image.height > kMaxPicturePixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.w = int(image.width);
    out.h = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return out.w > 0 && out.h > 0;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline bool DecodeJPEG(const unsigned char* data, size_t size, Picture& out) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    err.mgr.output_message = [](j_common_ptr) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    if (uint64_t(info.image_width) * info.image_height > kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.w = int(info.output_width);
    out.h = int(info.output_height);
    out.rgba.assign(size_t(out.w) * out.h * 4, 255);
    std::vector<unsigned char> row(size_t(out.w) * 3);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.w; ++x)
            std::memcpy(&out.rgba[(size_t(y) * out.w + x) * 4], &row[size_t(x) * 3], 3);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out.w > 0 && out.h > 0;
}

// PNG or JPEG, told by their first bytes.
inline bool Decode(const unsigned char* data, size_t size, Picture& out) {
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPNG, 8) == 0) return DecodePNG(data, size, out);
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJPEG(data, size, out);
    return false;
}

inline int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Bilinear resampling to w x h.
inline Picture Resample(const Picture& src, int w, int h) {
    Picture out;
    out.w = w;
    out.h = h;
    out.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const float fy = std::clamp((y + 0.5f) * float(src.h) / float(h) - 0.5f, 0.0f, float(src.h - 1));
        const int y0 = int(fy), y1 = std::min(src.h - 1, y0 + 1);
        const float ty = fy - float(y0);
        for (int x = 0; x < w; ++x) {
            const float fx = std::clamp((x + 0.5f) * float(src.w) / float(w) - 0.5f, 0.0f, float(src.w - 1));
            const int x0 = int(fx), x1 = std::min(src.w - 1, x0 + 1);
            const float tx = fx - float(x0);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return float(src.rgba[(size_t(py) * src.w + px) * 4 + c]); };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                out.rgba[(size_t(y) * w + x) * 4 + c] = (unsigned char)std::lround(top + (bottom - top) * ty);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- the import

class Importer {
public:
    Importer(const aiScene& scene, const std::string& sourcePath, const Options& options, Output& out)
        : mScene(scene), mSource(sourcePath), mOptions(options), mOut(out) {
        const size_t slash = sourcePath.find_last_of('/');
        mFolder = slash == std::string::npos ? std::string() : sourcePath.substr(0, slash + 1);
    }

    bool Run() {
        mUnit = mOptions.unitScale > 0 ? mOptions.unitScale : FileUnit();
        Globals(mScene.mRootNode, aiMatrix4x4());
        NameNodes();
        if (!BuildSkeleton()) return false;
        if (!mOptions.rootMotion.empty() &&
            std::none_of(mJoints.begin(), mJoints.end(), [&](const aiNode* j) { return mNodeName[j] == mOptions.rootMotion; }))
            return Refuse("the root-motion joint " + Quoted(mOptions.rootMotion) + " is none of the skeleton's joints");
        if (!BuildMaterials()) return false;
        if (!BuildMesh()) return false;
        BuildAnimations();
        NoteTheRest();
        return true;
    }

private:
    void Note(const std::string& text) { mOut.notes.push_back(text); }
    bool Refuse(const std::string& text) {
        mOut.error = text;
        return false;
    }
    static std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

    // FBX says how many centimetres its unit is; the other formats are in metres.
    float FileUnit() const {
        double factor = 0;
        if (mScene.mMetaData && mScene.mMetaData->Get("UnitScaleFactor", factor) && factor > 0) {
            std::string ext = mSource.substr(mSource.find_last_of('.') + 1);
            for (char& c : ext) c = char(std::tolower((unsigned char)c));
            if (ext == "fbx") return float(factor / 100.0);
        }
        return 1.0f;
    }

    void Globals(const aiNode* node, const aiMatrix4x4& parent) {
        const aiMatrix4x4 g = parent * node->mTransformation;
        mGlobal[node] = g;
        for (unsigned i = 0; i < node->mNumChildren; ++i) Globals(node->mChildren[i], g);
    }

    // Every node gets a unique, non-empty name: joints and animations find each other by it.
    void NameNodes() {
        std::set<std::string> used;
        std::vector<const aiNode*> order;
        std::vector<const aiNode*> stack{mScene.mRootNode};
        while (!stack.empty()) {
            const aiNode* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (unsigned i = n->mNumChildren; i-- > 0;) stack.push_back(n->mChildren[i]);
        }
        int unnamed = 0;
        for (const aiNode* n : order) {
            std::string name = n->mName.C_Str();
            if (name.empty()) name = "node" + std::to_string(unnamed++);
            if (used.count(name)) {
                std::string fresh;
                for (int k = 2; used.count(fresh = name + "_" + std::to_string(k)); ++k) {}
                Note("node " + Quoted(name) + " shares its name with another node; it is named " + Quoted(fresh));
                name = fresh;
            }
            used.insert(name);
            mNodeName[n] = name;
        }
        for (const aiNode* n : order) mByName.emplace(n->mName.C_Str(), n);   // the first of a name
    }

    const aiNode* FindNode(const aiString& name) const {
        const auto it = mByName.find(name.C_Str());
        return it == mByName.end() ? nullptr : it->second;
    }

    // ---------------------------------------------------------- skeleton

    // The joints: the skins' bones, the animated nodes and every node above them.
    bool BuildSkeleton() {
        std::set<const aiNode*> wanted;
        for (unsigned m = 0; m < mScene.mNumMeshes; ++m)
            for (unsigned b = 0; b < mScene.mMeshes[m]->mNumBones; ++b)
                if (const aiNode* n = FindNode(mScene.mMeshes[m]->mBones[b]->mName)) wanted.insert(n);
        for (unsigned a = 0; a < mScene.mNumAnimations; ++a)
            for (unsigned c = 0; c < mScene.mAnimations[a]->mNumChannels; ++c)
                if (const aiNode* n = FindNode(mScene.mAnimations[a]->mChannels[c]->mNodeName)) wanted.insert(n);
        if (wanted.empty()) return true;
        std::set<const aiNode*> all;
        for (const aiNode* n : wanted)
            for (const aiNode* p = n; p; p = p->mParent)
                if (p != mScene.mRootNode || wanted.count(p)) all.insert(p);
        // Parents before children, in the file's order.
        std::vector<const aiNode*> stack{mScene.mRootNode};
        while (!stack.empty()) {
            const aiNode* n = stack.back();
            stack.pop_back();
            if (all.count(n)) {
                mJointOf[n] = int(mJoints.size());
                mJoints.push_back(n);
            }
            for (unsigned i = n->mNumChildren; i-- > 0;) stack.push_back(n->mChildren[i]);
        }
        mRest.resize(mJoints.size());
        mOut.hasSkeleton = true;
        for (size_t j = 0; j < mJoints.size(); ++j) {
            const aiNode* n = mJoints[j];
            const aiNode* parent = n->mParent;
            const int parentJoint = parent && mJointOf.count(parent) ? mJointOf[parent] : -1;
            const Rigid local = LocalPose(n, n->mTransformation);
            mRest[j] = parentJoint >= 0 ? ToMatrix(Split(mRest[size_t(parentJoint)] * ToMatrix(local)))
                                        : ToMatrix(local);
            Skeleton::Entry& e = mOut.skeleton.mEntries.Push_Back();
            e.mJointName = Symbol(mNodeName[n].c_str());
            e.mParentIndex = parentJoint;
            if (parentJoint >= 0) e.mParentName = Symbol(mNodeName[parent].c_str());
            e.mLocalPos = Point(local.pos, mUnit);
            e.mLocalQuat = Rotation(local.rot);
            const Rigid rest = Split(mRest[j]);
            e.mRestXform = Transform(Rotation(rest.rot), Point(rest.pos, mUnit));
            aiVector3D s;
            Split(mGlobal[n], &s);
            if (!Uniform(s))
                Note("node " + Quoted(mNodeName[n]) + ": its scale is not the same on every axis; joints carry none, "
                     "so the mean is used");
        }
        return true;
    }

    // A joint's pose relative to its parent joint from its own transform m:
    // the rotation as it is, the translation in the parent's scale; a joint
    // under the root also takes the root's turn and place.
    Rigid LocalPose(const aiNode* n, const aiMatrix4x4& m) const {
        const aiNode* parent = n->mParent;
        Rigid own = Split(m);
        if (!parent) return own;
        aiVector3D ps;
        const Rigid pg = Split(mGlobal.at(parent), &ps);
        own.pos *= MeanScale(ps);
        if (mJointOf.count(parent)) return own;
        return Split(ToMatrix(pg) * ToMatrix(own));
    }

    // ---------------------------------------------------------- materials

    struct Material {
        std::string label;
        int textureIndex = -1;   // into the textures
        std::string textureName;
        int alphaMode = 0;
        bool doubleSided = false;
        bool unlit = false;   // drawn in its own colours, whatever the lights
        unsigned uvChannel = 0;
    };

    bool BuildMaterials() {
        std::map<std::string, int> byKey;   // the same picture, colour and alpha use share one texture
        std::set<std::string> names;
        // Only the materials of triangles get a texture.
        if (mScene.mNumMaterials == 0) return Refuse("the file has no materials");
        std::vector<bool> used(mScene.mNumMaterials, false);
        for (unsigned i = 0; i < mScene.mNumMeshes; ++i) {
            const aiMesh* mesh = mScene.mMeshes[i];
            bool triangles = false;
            for (unsigned f = 0; f < mesh->mNumFaces && !triangles; ++f) triangles = mesh->mFaces[f].mNumIndices == 3;
            if (triangles) used[std::min(mesh->mMaterialIndex, mScene.mNumMaterials - 1)] = true;
        }
        for (unsigned i = 0; i < mScene.mNumMaterials; ++i) {
            const aiMaterial* mat = mScene.mMaterials[i];
            Material m;
            if (!used[i]) {
                mMaterials.push_back(m);
                continue;
            }
            aiString matName;
            mat->Get(AI_MATKEY_NAME, matName);
            std::string label = matName.length ? matName.C_Str() : "material" + std::to_string(i);
            m.label = label;
            aiColor4D colour(1, 1, 1, 1);
            if (mat->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS) {
                aiColor3D diffuse(1, 1, 1);
                if (mat->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS) colour = aiColor4D(diffuse.r, diffuse.g, diffuse.b, 1);
                float opacity = 1;
                if (mat->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) colour.a = opacity;
            }
            aiString alphaMode;
            float cutoff = 0.5f;
            mat->Get(AI_MATKEY_GLTF_ALPHACUTOFF, cutoff);
            int kind = 0;   // 0 opaque, 1 mask, 2 blend
            if (mat->Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS) {
                if (std::strcmp(alphaMode.C_Str(), "MASK") == 0) kind = 1;
                else if (std::strcmp(alphaMode.C_Str(), "BLEND") == 0) kind = 2;
            } else if (colour.a < 1) {
                kind = 2;
            }
            m.alphaMode = kind == 0 ? 0 : kind == 1 ? 3 : 1;
            int twoSided = 0;
            if (mat->Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) m.doubleSided = twoSided != 0;
            int shading = 0;
            if (mat->Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS) m.unlit = shading == aiShadingMode_Unlit;

            aiString path;
            aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
            unsigned uv = 0;
            aiTextureType type = aiTextureType_BASE_COLOR;
            if (mat->GetTexture(type, 0, &path, nullptr, &uv, nullptr, nullptr, modes) != AI_SUCCESS) {
                type = aiTextureType_DIFFUSE;
                if (mat->GetTexture(type, 0, &path, nullptr, &uv, nullptr, nullptr, modes) != AI_SUCCESS)
                    path.Clear();
            }
            if (path.length) {
                int wrapU = aiTextureMapMode_Wrap, wrapV = aiTextureMapMode_Wrap;
                mat->Get(AI_MATKEY_MAPPINGMODE_U(type, 0), wrapU);
                mat->Get(AI_MATKEY_MAPPINGMODE_V(type, 0), wrapV);
                modes[0] = aiTextureMapMode(wrapU);
                modes[1] = aiTextureMapMode(wrapV);
            }
            m.uvChannel = uv;
            std::vector<std::string> unkept;
            const struct { aiTextureType type; const char* what; } others[] = {
                {aiTextureType_NORMALS, "normal"}, {aiTextureType_EMISSIVE, "emissive"},
                {aiTextureType_METALNESS, "metallic"}, {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
                {aiTextureType_AMBIENT_OCCLUSION, "occlusion"}, {aiTextureType_LIGHTMAP, "light"},
                {aiTextureType_SPECULAR, "specular"}};
            for (const auto& o : others)
                if (mat->GetTextureCount(o.type) > 0 && (o.type != aiTextureType_LIGHTMAP ||
                                                         mat->GetTextureCount(aiTextureType_AMBIENT_OCCLUSION) == 0))
                    unkept.push_back(o.what);
            if (!unkept.empty()) {
                std::string list;
                for (const std::string& u : unkept) list += (list.empty() ? "" : ", ") + u;
                Note("material " + Quoted(label) + ": its " + list + " maps are not kept; the engine's sets take a diffuse map");
            }

            char key[512];
            std::snprintf(key, sizeof key, "%s|%.4f %.4f %.4f %.4f|%d %.3f|%d %d", path.C_Str(), colour.r, colour.g,
                          colour.b, colour.a, kind, cutoff, int(modes[0]), int(modes[1]));
            const auto found = byKey.find(key);
            if (found != byKey.end()) {
                m.textureIndex = found->second;
                m.textureName = mOut.textures[size_t(found->second)].name;
            } else {
                TextureWriter::Texture t;
                const std::string base = Prefix() + Clean(label);
                t.name = base + ".d3dtx";
                for (int k = 2; names.count(t.name); ++k) t.name = base + "_" + std::to_string(k) + ".d3dtx";
                names.insert(t.name);
                if (!MakeTexture(label, path, colour, kind, cutoff, modes, t)) return false;
                m.textureIndex = int(mOut.textures.size());
                m.textureName = t.name;
                byKey[key] = m.textureIndex;
                mOut.textures.push_back(std::move(t));
            }
            mMaterials.push_back(m);
        }
        return true;
    }

    // What clips' and textures' file names start with.
    std::string Prefix() const { return mOptions.ownNames ? std::string() : mOptions.name + "_"; }

    static std::string Clean(const std::string& s) {
        std::string out;
        for (char c : s) out += (std::isalnum((unsigned char)c) || c == '-' || c == '_') ? c : '_';
        return out.empty() ? "x" : out;
    }

    bool ReadPicture(const std::string& label, const aiString& path, Picture& pic) {
        const std::string shown = path.C_Str();
        if (const aiTexture* embedded = mScene.GetEmbeddedTexture(path.C_Str())) {
            if (embedded->mHeight == 0) {
                if (Decode(reinterpret_cast<const unsigned char*>(embedded->pcData), embedded->mWidth, pic)) return true;
                return Refuse("material " + Quoted(label) + ": its embedded image " + Quoted(shown) +
                              " is neither a PNG nor a JPEG that can be read");
            }
            if (uint64_t(embedded->mWidth) * embedded->mHeight > kMaxPicturePixels)
                return Refuse("material " + Quoted(label) + ": its embedded image " + Quoted(shown) + " is too large");
            pic.w = int(embedded->mWidth);
            pic.h = int(embedded->mHeight);
            pic.rgba.resize(size_t(pic.w) * pic.h * 4);
            for (size_t i = 0; i < size_t(pic.w) * pic.h; ++i) {
                const aiTexel& t = embedded->pcData[i];
                pic.rgba[i * 4] = t.r, pic.rgba[i * 4 + 1] = t.g, pic.rgba[i * 4 + 2] = t.b, pic.rgba[i * 4 + 3] = t.a;
            }
            return true;
        }
        std::string file = shown;
        // Relative names are the file's own neighbours; URIs may escape spaces.
        for (size_t at; (at = file.find("%20")) != std::string::npos;) file.replace(at, 3, " ");
        if (file.empty() || file[0] != '/') file = mFolder + file;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return Refuse("material " + Quoted(label) + ": its image " + Quoted(shown) + " cannot be read");
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!Decode(bytes.data(), bytes.size(), pic))
            return Refuse("material " + Quoted(label) + ": its image " + Quoted(shown) +
                          " is neither a PNG nor a JPEG that can be read");
        return true;
    }

    bool MakeTexture(const std::string& label, const aiString& path, const aiColor4D& colour, int kind, float cutoff,
                     const aiTextureMapMode modes[2], TextureWriter::Texture& t) {
        Picture pic;
        if (path.length) {
            if (!ReadPicture(label, path, pic)) return false;
            t.importName = path.C_Str();
        } else {
            // No picture: the material's colour, as a small texture of its own.
            pic.w = pic.h = 4;
            pic.rgba.assign(64, 255);
            t.importName = "";
        }
        const float factor[4] = {colour.r, colour.g, colour.b, colour.a};
        for (size_t i = 0; i < pic.rgba.size(); ++i) {
            const float f = std::clamp(factor[i % 4], 0.0f, 1.0f);
            if (f < 1) pic.rgba[i] = (unsigned char)std::lround(pic.rgba[i] * f);
        }
        // Repeats and mip maps need power-of-two sides.
        int w = std::min(NextPowerOfTwo(pic.w), kMaxTextureSize), h = std::min(NextPowerOfTwo(pic.h), kMaxTextureSize);
        if (w != pic.w || h != pic.h) {
            Note("material " + Quoted(label) + ": its image " + Quoted(path.C_Str()) + " is " + std::to_string(pic.w) +
                 " x " + std::to_string(pic.h) + "; it is scaled to " + std::to_string(w) + " x " + std::to_string(h) +
                 (pic.w > kMaxTextureSize || pic.h > kMaxTextureSize
                      ? " (at most " + std::to_string(kMaxTextureSize) + " a side)"
                      : " (the engine repeats and mip-maps power-of-two sides only)"));
            pic = Resample(pic, w, h);
        }
        bool translucent = false;
        for (size_t i = 3; i < pic.rgba.size(); i += 4) translucent |= pic.rgba[i] < 255;
        if (kind == 0) {
            for (size_t i = 3; i < pic.rgba.size(); i += 4) pic.rgba[i] = 255;
            t.format = TextureWriter::FindFormat("565");
        } else if (kind == 1) {
            const int edge = int(std::lround(cutoff * 255));
            for (size_t i = 3; i < pic.rgba.size(); i += 4) pic.rgba[i] = pic.rgba[i] >= edge ? 255 : 0;
            t.format = TextureWriter::FindFormat("5551");
        } else {
            t.format = TextureWriter::FindFormat(translucent ? "4444" : "565");
        }
        for (int axis = 0; axis < 2; ++axis)
            if (modes[axis] == aiTextureMapMode_Mirror)
                Note("material " + Quoted(label) + ": mirrored repeat is drawn as plain repeat");
        t.clampU = modes[0] == aiTextureMapMode_Clamp || modes[0] == aiTextureMapMode_Decal;
        t.clampV = modes[1] == aiTextureMapMode_Clamp || modes[1] == aiTextureMapMode_Decal;
        t.width = pic.w;
        t.height = pic.h;
        t.rgba = std::move(pic.rgba);
        t.mipmaps = true;
        return true;
    }

    // ---------------------------------------------------------- mesh

    struct Vertex {
        Vector3 pos, normal;
        float uv0[2] = {0, 0}, uv1[2] = {0, 0};
        float alpha = 1;
        int bones = 0;   // 0 to 3
        uint16_t bone[3] = {0, 0, 0};
        float weight[3] = {1, 0, 0};
        int material = 0;
    };

    struct Tri {
        int material;
        uint32_t v[3];
    };

    // The GPU form: each vertex rides one bone, named by its slot in its set's
    // palette of at most kMaxPaletteBones; a material whose triangles use more
    // is split into sets that each fit, and a vertex is copied into every set
    // that draws it.
    bool BuildPalettes(const std::vector<Vertex>& verts, std::vector<Tri>& tris, bool anyUV0, bool anyUV1,
                       bool anyColour) {
        MeshWriter::Mesh& m = mOut.mesh;
        m.members.mName = String(mOptions.name.c_str());
        m.members.mbDeformable = true;
        if (anyColour) m.members.mbMeshHasVertexAlpha = m.members.mbVertexAlphaSupport = true;
        std::vector<uint16_t> rides(verts.size(), 0);
        size_t blended = 0, unbound = 0;
        for (size_t i = 0; i < verts.size(); ++i) {
            const Vertex& v = verts[i];
            int best = 0;
            for (int b = 1; b < v.bones; ++b)
                if (v.weight[b] > v.weight[best]) best = b;
            rides[i] = v.bones ? v.bone[best] : 0;
            blended += v.bones > 1;
            unbound += v.bones == 0;
        }
        if (blended)
            Note(std::to_string(blended) + " vertices with more than one bone ride their heaviest one: the GPU palettes "
                 "carry one bone a vertex");
        if (unbound)
            Note(std::to_string(unbound) + " vertices on no joint ride joint " + Quoted(mNodeName[mJoints[0]]) +
                 " in the GPU form");
        std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.material < b.material; });
        std::vector<int> nameOf(mOut.textures.size(), -1);
        size_t t = 0;
        while (t < tris.size()) {
            const int material = tris[t].material;
            int sets = 0;
            size_t end = t;
            while (end < tris.size() && tris[end].material == material) ++end;
            std::set<uint16_t> bonesOfMaterial;
            while (t < end) {
                // As many triangles as fit one palette.
                std::vector<uint16_t> palette;
                std::map<uint32_t, uint16_t> copyOf;   // source vertex -> its copy in this set
                const int first = int(m.indices.size() / 3);
                size_t k = t;
                for (; k < end; ++k) {
                    std::vector<uint16_t> fresh;
                    for (uint32_t c : tris[k].v)
                        if (std::find(palette.begin(), palette.end(), rides[c]) == palette.end() &&
                            std::find(fresh.begin(), fresh.end(), rides[c]) == fresh.end())
                            fresh.push_back(rides[c]);
                    if (palette.size() + fresh.size() > size_t(kMaxPaletteBones)) break;
                    palette.insert(palette.end(), fresh.begin(), fresh.end());
                    for (uint32_t c : tris[k].v) {
                        auto it = copyOf.find(c);
                        if (it == copyOf.end()) {
                            const Vertex& v = verts[c];
                            it = copyOf.emplace(c, uint16_t(std::min<size_t>(m.positions.size(), 0xFFFF))).first;
                            m.positions.push_back({v.pos.x, v.pos.y, v.pos.z});
                            m.normals.push_back({v.normal.x, v.normal.y, v.normal.z});
                            if (anyUV0) m.uv0.insert(m.uv0.end(), {v.uv0[0], v.uv0[1]});
                            if (anyUV1) m.uv1.insert(m.uv1.end(), {v.uv1[0], v.uv1[1]});
                            if (anyColour) m.alpha.push_back(v.alpha);
                            m.blendIndices.push_back(uint8_t(std::find(palette.begin(), palette.end(), rides[c]) -
                                                             palette.begin()));
                        }
                        m.indices.push_back(it->second);
                    }
                }
                D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, first, int(k - t));
                set.mBonePaletteIndex = m.members.mBonePalettes.GetSize();
                DCArray<D3DMesh::PaletteEntry>& entries = m.members.mBonePalettes.Push_Back();
                for (uint16_t j : palette) {
                    entries.Push_Back().mBoneName = Symbol(mNodeName[mJoints[j]].c_str());
                    bonesOfMaterial.insert(j);
                }
                DescribeSet(set, material, nameOf);
                ++sets;
                t = k;
            }
            if (sets > 1) {
                const Material& mat = mMaterials[std::min<size_t>(size_t(material), mMaterials.size() - 1)];
                Note("material " + Quoted(mat.label) + ": its triangles use " + std::to_string(bonesOfMaterial.size()) +
                     " bones; they are split into " + std::to_string(sets) + " sets of at most " +
                     std::to_string(kMaxPaletteBones) + " (the GPU palette's limit)");
            }
        }
        if (m.positions.size() > size_t(kMaxVertices))
            return Refuse("the meshes have " + std::to_string(m.positions.size()) +
                          " vertices in the GPU form; a mesh holds at most " + std::to_string(kMaxVertices) +
                          " (16-bit indices)");
        for (auto& set : m.members.mTriangleSets) set.mMaxVertIndex = std::max(0, int(m.positions.size()) - 1);
        MeshWriter::SetBounds(m);
        m.packed = m.packedIndices = mOptions.packed;
        return true;
    }

    bool BuildMesh() {
        std::vector<Vertex> verts;
        std::vector<Tri> tris;
        bool anyUV0 = false, anyUV1 = false, anyColour = false;
        std::set<const aiMesh*> skinnedDone;
        bool anyTriangle = false;
        int overWeighted = 0;
        // Nodes in the file's order, each with its meshes.
        std::vector<const aiNode*> stack{mScene.mRootNode};
        while (!stack.empty()) {
            const aiNode* node = stack.back();
            stack.pop_back();
            for (unsigned i = node->mNumChildren; i-- > 0;) stack.push_back(node->mChildren[i]);
            for (unsigned k = 0; k < node->mNumMeshes; ++k) {
                const aiMesh* mesh = mScene.mMeshes[node->mMeshes[k]];
                const std::string label = MeshLabel(mesh, node);
                const bool skinned = mesh->mNumBones > 0;
                // A skin is in the skeleton's space wherever its node is: once is enough.
                if (skinned && !skinnedDone.insert(mesh).second) continue;
                const uint32_t base = uint32_t(verts.size());
                const size_t nv = mesh->mNumVertices;
                const Material& mat = mMaterials[std::min<size_t>(mesh->mMaterialIndex, mMaterials.size() - 1)];
                const unsigned uvA = mat.uvChannel, uvB = uvA == 0 ? 1 : 0;
                std::vector<Vertex> own(nv);
                std::vector<std::vector<std::pair<int, float>>> influences(nv);
                aiMatrix4x4 place;   // source space to the skeleton's rest space
                int rigidJoint = -1;
                if (skinned) {
                    bool moved = false;
                    const float tolerance = 1e-3f * std::max(1.0f, Extent(mesh));
                    std::vector<aiMatrix4x4> fix(mesh->mNumBones);
                    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                        const aiBone* bone = mesh->mBones[b];
                        const aiNode* n = FindNode(bone->mName);
                        if (!n || !mJointOf.count(n)) {
                            Note("mesh " + Quoted(label) + ": bone " + Quoted(bone->mName.C_Str()) +
                                 " names no node; its vertices stay in place");
                            continue;
                        }
                        const int j = mJointOf[n];
                        aiVector3D s;
                        Split(mGlobal[n], &s);
                        // The bind pose carried into the rest pose: rest * scale * inverse bind.
                        fix[b] = mRest[size_t(j)] * Scaling(MeanScale(s)) * bone->mOffsetMatrix;
                        moved |= !NearIdentity(fix[b], tolerance);
                        for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                            const aiVertexWeight& vw = bone->mWeights[w];
                            if (vw.mVertexId < nv && vw.mWeight > 0) influences[vw.mVertexId].push_back({j, vw.mWeight});
                        }
                    }
                    if (moved)
                        Note("mesh " + Quoted(label) + ": its skin is bound in another pose than the joints' rest pose; "
                             "its vertices are placed in the rest pose");
                    // Each vertex placed by its own bones' corrections, blended by weight.
                    std::vector<aiMatrix4x4> perVertex(nv, aiMatrix4x4());
                    if (moved) {
                        std::vector<std::vector<std::pair<unsigned, float>>> byBone(nv);
                        for (unsigned b = 0; b < mesh->mNumBones; ++b)
                            for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w) {
                                const aiVertexWeight& vw = mesh->mBones[b]->mWeights[w];
                                if (vw.mVertexId < nv && vw.mWeight > 0) byBone[vw.mVertexId].push_back({b, vw.mWeight});
                            }
                        for (size_t v = 0; v < nv; ++v) {
                            float sum = 0;
                            aiMatrix4x4 acc;
                            for (int r = 0; r < 4; ++r)
                                for (int c = 0; c < 4; ++c) acc[r][c] = 0;
                            for (const auto& [b, w] : byBone[v]) {
                                for (int r = 0; r < 4; ++r)
                                    for (int c = 0; c < 4; ++c) acc[r][c] += fix[b][r][c] * w;
                                sum += w;
                            }
                            if (sum > 0) {
                                for (int r = 0; r < 4; ++r)
                                    for (int c = 0; c < 4; ++c) acc[r][c] /= sum;
                                perVertex[v] = acc;
                            }
                        }
                    }
                    for (size_t v = 0; v < nv; ++v) {
                        const aiVector3D p = perVertex[v] * mesh->mVertices[v];
                        own[v].pos = Point(p, mUnit);
                        if (mesh->HasNormals()) {
                            aiMatrix3x3 turn(perVertex[v]);
                            aiVector3D n = turn * mesh->mNormals[v];
                            n.NormalizeSafe();
                            own[v].normal = Direction(n);
                        }
                    }
                } else {
                    place = mGlobal[node];
                    // A mesh on a joint (or below one) rides it.
                    for (const aiNode* p = node; p; p = p->mParent)
                        if (mJointOf.count(p)) {
                            rigidJoint = mJointOf[p];
                            break;
                        }
                    aiMatrix3x3 turn(place);
                    turn.Inverse().Transpose();
                    for (size_t v = 0; v < nv; ++v) {
                        own[v].pos = Point(place * mesh->mVertices[v], mUnit);
                        if (mesh->HasNormals()) {
                            aiVector3D n = turn * mesh->mNormals[v];
                            n.NormalizeSafe();
                            own[v].normal = Direction(n);
                        }
                    }
                }
                bool colourDropped = false;
                for (size_t v = 0; v < nv; ++v) {
                    Vertex& out = own[v];
                    out.material = int(mesh->mMaterialIndex);
                    if (mesh->HasTextureCoords(uvA)) {
                        out.uv0[0] = mesh->mTextureCoords[uvA][v].x;
                        out.uv0[1] = mesh->mTextureCoords[uvA][v].y;
                        anyUV0 = true;
                    }
                    if (mesh->HasTextureCoords(uvB)) {
                        out.uv1[0] = mesh->mTextureCoords[uvB][v].x;
                        out.uv1[1] = mesh->mTextureCoords[uvB][v].y;
                        anyUV1 = true;
                    }
                    if (mesh->HasVertexColors(0)) {
                        const aiColor4D& c = mesh->mColors[0][v];
                        out.alpha = c.a;
                        anyColour = true;
                        colourDropped |= std::fabs(c.r - 1) > 1e-3f || std::fabs(c.g - 1) > 1e-3f || std::fabs(c.b - 1) > 1e-3f;
                    }
                    if (skinned) {
                        auto& in = influences[v];
                        std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.second > b.second; });
                        // Assimp has already left three at most; a joint named twice counts once.
                        std::vector<std::pair<int, float>> merged;
                        for (const auto& jw : in) {
                            const auto j = jw.first;
                            const auto w = jw.second;
                            auto same = std::find_if(merged.begin(), merged.end(), [&](auto& m) { return m.first == j; });
                            if (same != merged.end()) same->second += w;
                            else merged.push_back({j, w});
                        }
                        if (int(merged.size()) > kMaxBonesPerVertex) {
                            ++overWeighted;
                            merged.resize(kMaxBonesPerVertex);
                        }
                        std::sort(merged.begin(), merged.end());
                        float sum = 0;
                        for (const auto& m : merged) sum += m.second;
                        out.bones = int(merged.size());
                        for (int b = 0; b < out.bones; ++b) {
                            out.bone[b] = uint16_t(merged[size_t(b)].first);
                            out.weight[b] = merged[size_t(b)].second / sum;
                        }
                    } else if (rigidJoint >= 0) {
                        out.bones = 1;
                        out.bone[0] = uint16_t(rigidJoint);
                    }
                }
                if (colourDropped)
                    Note("mesh " + Quoted(label) + ": its vertex colours' red, green and blue are not kept (the engine keeps their alpha)");
                verts.insert(verts.end(), own.begin(), own.end());
                size_t points = 0, lines = 0;
                for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                    const aiFace& face = mesh->mFaces[f];
                    for (unsigned k = 0; k < face.mNumIndices; ++k)
                        if (face.mIndices[k] >= nv)
                            return Refuse("mesh " + Quoted(label) + ": a face names vertex " +
                                          std::to_string(face.mIndices[k]) + " of " + std::to_string(nv));
                    if (face.mNumIndices == 3) {
                        // Mirrored, so wound the other way.
                        tris.push_back({int(mesh->mMaterialIndex),
                                        {base + face.mIndices[0], base + face.mIndices[2], base + face.mIndices[1]}});
                        anyTriangle = true;
                    } else if (face.mNumIndices == 1) {
                        ++points;
                    } else {
                        ++lines;
                    }
                }
                if (points || lines)
                    Note("mesh " + Quoted(label) + ": " + std::to_string(points) + " points and " + std::to_string(lines) +
                         " lines are left out; the engine draws triangles");
                if (mesh->mNumAnimMeshes)
                    Note("mesh " + Quoted(label) + ": its " + std::to_string(mesh->mNumAnimMeshes) +
                         " morph targets are not kept");
            }
        }
        if (overWeighted)
            Note(std::to_string(overWeighted) + " vertices have more than " + std::to_string(kMaxBonesPerVertex) +
                 " bones; the lightest are dropped and the rest rescaled");
        if (!anyTriangle) return Refuse("the file has no triangles to draw");
        if (verts.size() > size_t(kMaxVertices))
            return Refuse("the meshes have " + std::to_string(verts.size()) + " vertices; a mesh holds at most " +
                          std::to_string(kMaxVertices) + " (16-bit indices)");

        if (mOptions.gpuPalettes && mOut.hasSkeleton) return BuildPalettes(verts, tris, anyUV0, anyUV1, anyColour);

        // Vertices in runs of one bone set: the order the skinning kernels walk.
        std::vector<uint32_t> order(verts.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        auto runKey = [&](const Vertex& v) {
            return std::tuple<int, int, int, int>(v.bones, v.bones > 0 ? v.bone[0] : 0, v.bones > 1 ? v.bone[1] : 0,
                                                  v.bones > 2 ? v.bone[2] : 0);
        };
        if (mOut.hasSkeleton)
            std::stable_sort(order.begin(), order.end(),
                             [&](uint32_t a, uint32_t b) { return runKey(verts[a]) < runKey(verts[b]); });
        std::vector<uint32_t> where(verts.size());
        for (uint32_t i = 0; i < order.size(); ++i) where[order[i]] = i;

        MeshWriter::Mesh& m = mOut.mesh;
        m.members.mName = String(mOptions.name.c_str());
        for (uint32_t i : order) {
            const Vertex& v = verts[i];
            m.positions.push_back({v.pos.x, v.pos.y, v.pos.z});
            m.normals.push_back({v.normal.x, v.normal.y, v.normal.z});
            if (anyUV0) m.uv0.insert(m.uv0.end(), {v.uv0[0], v.uv0[1]});
            if (anyUV1) m.uv1.insert(m.uv1.end(), {v.uv1[0], v.uv1[1]});
            if (anyColour) m.alpha.push_back(v.alpha);
        }
        if (anyColour) m.members.mbMeshHasVertexAlpha = m.members.mbVertexAlphaSupport = true;

        // One set per material, its triangles together.
        std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.material < b.material; });
        std::vector<int> nameOf(mOut.textures.size(), -1);   // texture index -> name index
        for (size_t t = 0; t < tris.size();) {
            const int material = tris[t].material;
            size_t end = t;
            while (end < tris.size() && tris[end].material == material) ++end;
            const int first = int(m.indices.size() / 3);
            for (size_t k = t; k < end; ++k)
                for (uint32_t c : tris[k].v) m.indices.push_back(uint16_t(where[c]));
            DescribeSet(MeshWriter::AddSet(m, first, int(end - t)), material, nameOf);
            t = end;
        }
        MeshWriter::SetBounds(m);

        if (mOut.hasSkeleton) {
            m.members.mbDeformable = true;
            // A bone hides with the texture of the first set its vertices draw in.
            std::vector<int> boneTexture(mJoints.size(), 0);
            std::vector<bool> seen(mJoints.size(), false);
            for (const D3DMesh::TriangleSet& set : m.members.mTriangleSets)
                for (int k = set.mStartIndex; k < set.mStartIndex + set.mNumPrimitives * 3; ++k) {
                    const Vertex& v = verts[order[m.indices[size_t(k)]]];
                    for (int b = 0; b < v.bones; ++b)
                        if (!seen[v.bone[b]]) seen[v.bone[b]] = true, boneTexture[v.bone[b]] = set.mDiffuseTextureIndex;
                }
            for (size_t j = 0; j < mJoints.size(); ++j) {
                D3DMesh::BoneEntry& b = m.members.mBoneData.Push_Back();
                b.mBoneName = Symbol(mNodeName[mJoints[j]].c_str());
                b.mTextureIndex = unsigned(std::max(0, boneTexture[j]));
            }
            for (uint32_t i : order) {
                const Vertex& v = verts[i];
                m.weights.insert(m.weights.end(), {v.weight[0], v.weight[1], v.weight[2]});
                D3DMesh::SkinningEntry* run = m.members.mSkinningData.GetSize()
                                                  ? &m.members.mSkinningData[m.members.mSkinningData.GetSize() - 1]
                                                  : nullptr;
                const bool same = run && int(run->mBoneCount) == v.bones &&
                                  std::equal(v.bone, v.bone + v.bones, &run->mBoneIndex[0]);
                if (same) {
                    ++run->mNumVerts;
                    continue;
                }
                D3DMesh::SkinningEntry& e = m.members.mSkinningData.Push_Back();
                e.mNumVerts = 1;
                e.mBoneCount = unsigned(v.bones);
                for (int b = 0; b < 3; ++b) e.mBoneIndex[b] = b < v.bones ? v.bone[b] : 0;
            }
        }
        m.packed = m.packedIndices = mOptions.packed;
        return true;
    }

    // A set's material and bounds, from its triangles in the index buffer.
    void DescribeSet(D3DMesh::TriangleSet& set, int material, std::vector<int>& nameOf) {
        MeshWriter::Mesh& m = mOut.mesh;
        const Material& mat = mMaterials[std::min<size_t>(size_t(material), mMaterials.size() - 1)];
        if (nameOf[size_t(mat.textureIndex)] < 0) {
            nameOf[size_t(mat.textureIndex)] = m.members.mDiffuseTextureNames.GetSize();
            m.members.mDiffuseTextureNames.Push_Back(String(mat.textureName.c_str()));
        }
        set.mDiffuseTextureIndex = nameOf[size_t(mat.textureIndex)];
        set.mhDiffuseMap = Handle<Q5Texture>(String(mat.textureName.c_str()));
        set.mAlphaMode = mat.alphaMode;
        set.mbDoubleSided = mat.doubleSided;
        set.mbSelfIlluminated = mat.unlit;
        Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        const size_t first = size_t(set.mStartIndex), end = first + size_t(set.mNumPrimitives) * 3;
        for (size_t k = first; k < end; ++k) {
            const MeshWriter::V3& p = m.positions[m.indices[k]];
            lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        set.mBoundingBox = BoundingBox(lo, hi);
        const Vector3 centre = (lo + hi) * 0.5f;
        float radius = 0;
        for (size_t k = first; k < end; ++k) {
            const MeshWriter::V3& p = m.positions[m.indices[k]];
            const Vector3 d(p.x - centre.x, p.y - centre.y, p.z - centre.z);
            radius = std::max(radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
        set.mBoundingSphere = Sphere(centre, radius);
    }

    static float Extent(const aiMesh* mesh) {
        float e = 0;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v)
            e = std::max({e, std::fabs(mesh->mVertices[v].x), std::fabs(mesh->mVertices[v].y),
                          std::fabs(mesh->mVertices[v].z)});
        return e;
    }

    std::string MeshLabel(const aiMesh* mesh, const aiNode* node) {
        std::string name = mesh->mName.C_Str();
        if (name.empty()) name = "mesh of node " + mNodeName[node];
        return name;
    }

    // ---------------------------------------------------------- animations

    void BuildAnimations() {
        std::set<std::string> files;
        for (unsigned a = 0; a < mScene.mNumAnimations; ++a) {
            const aiAnimation* anim = mScene.mAnimations[a];
            const std::string label = anim->mName.length ? anim->mName.C_Str() : "animation" + std::to_string(a);
            const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
            auto clip = std::make_unique<Animation>();
            std::string file = Prefix() + Clean(label);
            for (int k = 2; files.count(file); ++k) file = Prefix() + Clean(label) + "_" + std::to_string(k);
            files.insert(file);
            file += ".anm";
            clip->mName = Symbol(file.c_str());
            clip->mLength = float(anim->mDuration / tps);
            bool heldRest = true;
            for (unsigned c = 0; c < anim->mNumChannels && heldRest; ++c) {
                const aiNode* node = FindNode(anim->mChannels[c]->mNodeName);
                if (node && mJointOf.count(node)) {
                    const auto [turns, moves] = Moving(anim->mChannels[c], node);
                    heldRest = !turns && !moves;
                }
            }
            for (unsigned c = 0; c < anim->mNumChannels; ++c) {
                const aiNodeAnim* ch = anim->mChannels[c];
                const aiNode* node = FindNode(ch->mNodeName);
                if (!node || !mJointOf.count(node)) {
                    Note("animation " + Quoted(label) + ": channel " + Quoted(ch->mNodeName.C_Str()) +
                         " names no node; it is left out");
                    continue;
                }
                const Symbol joint(mNodeName[node].c_str());
                const uint32_t flags = uint32_t(AnimationValueInterfaceBase::eTargetSkeleton)
                                       << AnimationValueInterfaceBase::eTargetTypeShift;
                aiVector3D restScale;
                Split(node->mTransformation, &restScale);
                bool scaled = false;
                for (unsigned k = 0; k < ch->mNumScalingKeys; ++k)
                    scaled |= (ch->mScalingKeys[k].mValue - restScale).Length() > 1e-4f * std::max(1.0f, restScale.Length());
                if (scaled)
                    Note("animation " + Quoted(label) + ": the scale keys of " + Quoted(mNodeName[node]) +
                         " are not kept; joints carry no scale");
                // A component keyed at its rest value throughout says nothing: it is left out;
                // but a clip that only holds the rest pose keeps its joints' turns, which it
                // sets over other animations.
                const auto [turns, moves] = Moving(ch, node);
                if (turns || (heldRest && ch->mNumRotationKeys > 0)) {
                    auto* v = new KeyframedValue<Quaternion>();
                    v->mName = joint;
                    v->mFlags = flags;
                    Quaternion last;
                    bool first = true;
                    ForEachKey(ch->mRotationKeys, ch->mNumRotationKeys, tps, [&](float time, const aiQuaternion& q) {
                        aiMatrix4x4 m(aiMatrix4x4(q.GetMatrix()));
                        Quaternion r = Rotation(LocalPose(node, m).rot);
                        // The shorter way from the key before.
                        if (!first && r.x * last.x + r.y * last.y + r.z * last.z + r.w * last.w < 0)
                            r = Quaternion(-r.x, -r.y, -r.z, -r.w);
                        first = false;
                        last = r;
                        auto& s = v->mSamples.Push_Back();
                        s.mTime = time;
                        s.mTangentMode = eTangentKnot;
                        s.mValue = r;
                    });
                    v->ComputeRecipTimes();
                    clip->AddAnimatedValue(v);
                }
                if (moves) {
                    auto* v = new KeyframedValue<Vector3>();
                    v->mName = joint;
                    v->mFlags = flags;
                    // The joint's turn at rest: a joint under the root takes the root's along with its place.
                    const aiQuaternion restTurn = Split(node->mTransformation).rot;
                    ForEachKey(ch->mPositionKeys, ch->mNumPositionKeys, tps, [&](float time, const aiVector3D& p) {
                        aiMatrix4x4 m(aiMatrix4x4(restTurn.GetMatrix()));
                        m.a4 = p.x, m.b4 = p.y, m.c4 = p.z;
                        auto& s = v->mSamples.Push_Back();
                        s.mTime = time;
                        s.mTangentMode = eTangentKnot;
                        s.mValue = Point(LocalPose(node, m).pos, mUnit);
                    });
                    v->ComputeRecipTimes();
                    if (mNodeName[node] == mOptions.rootMotion) {
                        // Its travel is in its parent joint's frame; the agent's is the skeleton's.
                        const int parent = mOut.skeleton.mEntries[mJointOf[node]].mParentIndex;
                        const Quaternion turn =
                            parent >= 0 ? Rotation(Split(mRest[size_t(parent)]).rot) : Quaternion::kIdentity;
                        clip->AddAnimatedValue(RootMotion(*v, turn));
                        delete v;
                    } else {
                        clip->AddAnimatedValue(v);
                    }
                }
            }
            if (anim->mNumMorphMeshChannels || anim->mNumMeshChannels)
                Note("animation " + Quoted(label) + ": its morph and mesh channels are not kept");
            mOut.animations.push_back({file, std::move(clip), mOptions.compressed});
        }
    }

    // Whether a channel turns its joint, and moves it, away from its rest pose at some key.
    static std::pair<bool, bool> Moving(const aiNodeAnim* ch, const aiNode* node) {
        const Rigid rest = Split(node->mTransformation);
        bool turns = false, moves = false;
        for (unsigned k = 0; k < ch->mNumRotationKeys; ++k) {
            const aiQuaternion& q = ch->mRotationKeys[k].mValue;
            turns |= std::fabs(q.x * rest.rot.x + q.y * rest.rot.y + q.z * rest.rot.z + q.w * rest.rot.w) < 1 - 1e-7f;
        }
        for (unsigned k = 0; k < ch->mNumPositionKeys; ++k)
            moves |= (ch->mPositionKeys[k].mValue - rest.pos).Length() > 1e-6f * std::max(1.0f, rest.pos.Length());
        return {turns, moves};
    }

    // The root-motion joint's travel (in its parent's frame, turned by turn
    // into the skeleton's) as the agent's: its speed in its own frame
    // ("relativeNode", the mover's value the walk animator and path mover
    // read), held from each key to the next; the joint stays at rest.
    static AnimationValueInterfaceBase* RootMotion(const KeyframedValue<Vector3>& travel, const Quaternion& turn) {
        auto* speed = new KeyframedValue<Vector3>();
        speed->mName = Symbol("relativeNode");
        speed->mFlags = uint32_t(AnimationValueInterfaceBase::eTargetMover) << AnimationValueInterfaceBase::eTargetTypeShift;
        const int n = travel.mSamples.GetSize();
        Vector3 last(0, 0, 0);
        for (int k = 0; k < n; ++k) {
            if (k + 1 < n) {
                const float gap = travel.mSamples[k + 1].mTime - travel.mSamples[k].mTime;
                if (gap > 1e-6f)
                    last = ((travel.mSamples[k + 1].mValue - travel.mSamples[k].mValue) * (1.0f / gap)) * turn;
            }
            auto& s = speed->mSamples.Push_Back();
            s.mTime = travel.mSamples[k].mTime;
            s.mTangentMode = eTangentStepped;
            s.mValue = last;
        }
        speed->ComputeRecipTimes();
        return speed;
    }

    // Keys as they are, or sampled at the asked rate (straight between keys,
    // rotations along the shorter arc).
    template <class Key, class F>
    void ForEachKey(const Key* keys, unsigned n, double tps, F f) {
        if (mOptions.sampleRate <= 0 || n < 2) {
            for (unsigned k = 0; k < n; ++k) f(float(keys[k].mTime / tps), keys[k].mValue);
            return;
        }
        const double start = keys[0].mTime / tps, end = keys[n - 1].mTime / tps;
        const int steps = std::max(1, int(std::ceil((end - start) * mOptions.sampleRate - 1e-6)));
        unsigned k = 0;
        for (int i = 0; i <= steps; ++i) {
            const double t = i == steps ? end : start + i / mOptions.sampleRate;
            while (k + 2 < n && keys[k + 1].mTime / tps <= t) ++k;
            const double t0 = keys[k].mTime / tps, t1 = keys[k + 1].mTime / tps;
            const float s = t1 > t0 ? float(std::clamp((t - t0) / (t1 - t0), 0.0, 1.0)) : 0.0f;
            f(float(t), Lerp(keys[k].mValue, keys[k + 1].mValue, s));
        }
    }
    static aiVector3D Lerp(const aiVector3D& a, const aiVector3D& b, float s) { return a + (b - a) * s; }
    static aiQuaternion Lerp(const aiQuaternion& a, const aiQuaternion& b, float s) {
        aiQuaternion out;
        aiQuaternion::Interpolate(out, a, b, s);
        return out.Normalize();
    }

    void NoteTheRest() {
        if (mScene.mNumCameras) Note(std::to_string(mScene.mNumCameras) + " cameras are not imported (a scene places its own)");
        if (mScene.mNumLights) Note(std::to_string(mScene.mNumLights) + " lights are not imported (a scene places its own)");
    }

    const aiScene& mScene;
    std::string mSource, mFolder;
    const Options& mOptions;
    Output& mOut;
    float mUnit = 1.0f;
    std::map<const aiNode*, aiMatrix4x4> mGlobal;
    std::map<const aiNode*, std::string> mNodeName;
    std::map<std::string, const aiNode*> mByName;
    std::vector<const aiNode*> mJoints;
    std::map<const aiNode*, int> mJointOf;
    std::vector<aiMatrix4x4> mRest;   // each joint's rest pose in the source's space
    std::vector<Material> mMaterials;
};

// What the file holds before Assimp changes it: the polygons it triangulates
// and the bones it drops, said by mesh.
inline void NoteRawScene(const aiScene& raw, Output& out) {
    for (unsigned m = 0; m < raw.mNumMeshes; ++m) {
        const aiMesh* mesh = raw.mMeshes[m];
        const std::string label = mesh->mName.length ? mesh->mName.C_Str() : "mesh" + std::to_string(m);
        size_t polygons = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) polygons += mesh->mFaces[f].mNumIndices > 3;
        if (polygons)
            out.notes.push_back("mesh \"" + label + "\": " + std::to_string(polygons) + " polygons are cut into triangles");
        if (!mesh->mNumBones) continue;
        std::vector<int> count(mesh->mNumVertices, 0);
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
            for (unsigned w = 0; w < mesh->mBones[b]->mNumWeights; ++w) {
                const aiVertexWeight& vw = mesh->mBones[b]->mWeights[w];
                if (vw.mVertexId < mesh->mNumVertices && vw.mWeight > 0) ++count[vw.mVertexId];
            }
        size_t over = 0;
        for (int c : count) over += c > kMaxBonesPerVertex;
        if (over)
            out.notes.push_back("mesh \"" + label + "\": " + std::to_string(over) + " vertices have more than " +
                                std::to_string(kMaxBonesPerVertex) +
                                " bones; the lightest are dropped and the rest rescaled");
    }
}

// The engine's types the writers use; once per program.
inline void Initialize() {
    Thread::InitMainThread();
    StdGlobals::Initialize();
    MetaStream::Initialize();
    Q5SamplerStateBlock::Initialize();
    Animation_RegisterTypes();
    GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
    // Handles are made by name through the object cache; without one they are empty.
    static ObjCacheMgr sCache;
}

// Converts what an importer has just read (raw, before post-processing; path
// names the file and its folder); false with out.error when it is refused.
inline bool Convert(Assimp::Importer& importer, const aiScene* raw, const std::string& path, const Options& options,
                    Output& out) {
    if (!raw) {
        out.error = std::string("cannot be read: ") + importer.GetErrorString();
        return false;
    }
    NoteRawScene(*raw, out);
    const aiScene* scene = importer.ApplyPostProcessing(kPostProcess);
    if (!scene || !scene->mRootNode) {
        out.error = std::string("cannot be read: ") + importer.GetErrorString();
        return false;
    }
    Options named = options;
    if (named.name.empty()) {
        const size_t slash = path.find_last_of('/');
        named.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        named.name = named.name.substr(0, named.name.find_last_of('.'));
    }
    return Importer(*scene, path, named, out).Run();
}

// glTF's stepped and cubic samplers reach the importer as their key values
// only (Assimp keeps no interpolation): said, from the file's JSON.
inline void NoteGltfInterpolation(const std::string& path, Output& out) {
    std::ifstream in(path, std::ios::binary);
    char head[20] = {};
    in.read(head, sizeof head);
    std::string json;
    if (in.gcount() == 20 && std::memcmp(head, "glTF", 4) == 0 && std::memcmp(head + 16, "JSON", 4) == 0) {
        uint32_t length = 0;
        std::memcpy(&length, head + 12, 4);
        json.resize(std::min<uint32_t>(length, 64u << 20));
        in.read(json.data(), std::streamsize(json.size()));
    } else {
        const size_t dot = path.find_last_of('.');
        if (dot == std::string::npos || (path.substr(dot) != ".gltf" && path.substr(dot) != ".GLTF")) return;
        in.seekg(0);
        json.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    for (const char* kind : {"STEP", "CUBICSPLINE"}) {
        size_t count = 0;
        for (size_t at = 0; (at = json.find("\"interpolation\"", at)) != std::string::npos; ++at) {
            const size_t colon = json.find(':', at), quote = json.find('"', colon);
            if (colon != std::string::npos && quote != std::string::npos &&
                json.compare(quote + 1, std::strlen(kind) + 1, std::string(kind) + "\"") == 0)
                ++count;
        }
        if (count)
            out.notes.push_back(std::to_string(count) + " animation samplers are " + kind +
                                "; their keys are joined by straight lines (the reader keeps their values only)");
    }
}

// Assimp carries readers for some seventy formats; the importer takes glTF,
// OBJ, FBX and Collada, and leaves the others out of its reach, so a file in
// another format is refused as unreadable instead of parsed by a reader the
// tool never meant to run (some of them read past the end of a bad file).
inline void KeepOwnFormats(Assimp::Importer& importer) {
    static const char* const kOwn[] = {"gltf", "glb", "obj", "fbx", "dae"};
    for (size_t i = importer.GetImporterCount(); i-- > 0;) {
        const aiImporterDesc* info = importer.GetImporterInfo(i);
        std::istringstream extensions(info && info->mFileExtensions ? info->mFileExtensions : "");
        bool own = false;
        for (std::string e; extensions >> e;)
            for (const char* k : kOwn) own = own || e == k;
        if (own) continue;
        Assimp::BaseImporter* reader = importer.GetImporter(i);
        if (reader && importer.UnregisterLoader(reader) == aiReturn_SUCCESS) delete reader;   // ours once unregistered
    }
}

// Reads a file with Assimp (the post-processing above) and converts it.
inline bool Read(const std::string& path, const Options& options, Output& out) {
    Assimp::Importer importer;
    KeepOwnFormats(importer);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, kMaxBonesPerVertex);
    NoteGltfInterpolation(path, out);
    return Convert(importer, importer.ReadFile(path, 0), path, options, out);
}

// The clip in the newest animation layout with every keyframed rotation and
// translation as compressed keys, whose arrays (values, times, 2-bit segment
// codes) live in the animation's data block: the members, then one block of
// the value count, the data size, the type records, the bodies, the flags and
// the names.
inline bool WriteCompressed(MetaStream& s, Animation& anim) {
    struct Kind {
        MetaClassDescription* value;   // the keyframed class
        MetaClassDescription* compressed;
        MetaClassDescription* sample;
        int sampleSize;
    };
    const Kind kinds[] = {
        {MetaClassDescription_Typed<KeyframedValue<Quaternion>>::GetMetaClassDescription(),
         MetaClassDescription_Typed<CompressedKeys<Quaternion>>::GetMetaClassDescription(),
         MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription(), int(sizeof(Quaternion))},
        {MetaClassDescription_Typed<KeyframedValue<Vector3>>::GetMetaClassDescription(),
         MetaClassDescription_Typed<CompressedKeys<Vector3>>::GetMetaClassDescription(),
         MetaClassDescription_Typed<Vector3>::GetMetaClassDescription(), int(sizeof(Vector3))},
    };
    auto round4 = [](int n) { return (n + 3) & ~3; };
    std::vector<std::vector<AnimationValueInterfaceBase*>> byKind(2);
    int dataSize = 0;
    for (int i = 0; i < anim.GetNumValues(); ++i) {
        AnimationValueInterfaceBase* v = anim.GetValue(i);
        int k = 0;
        while (k < 2 && v->GetMetaClassDescription() != kinds[k].value) ++k;
        if (k == 2) return false;   // the importer makes no other values
        byKind[size_t(k)].push_back(v);
        const int keys = k == 0 ? static_cast<KeyframedValue<Quaternion>*>(v)->mSamples.GetSize()
                                : static_cast<KeyframedValue<Vector3>*>(v)->mSamples.GetSize();
        if (keys > 0xFFFF) return false;
        dataSize += round4(keys * kinds[k].sampleSize) + round4(keys * 4) + round4((keys + 3) / 4);
    }
    anim.mVersion = 4;
    if (Meta::MetaOperation_Serialize(&anim, MetaClassDescription_Typed<Animation>::GetMetaClassDescription(), nullptr,
                                      &s) != eMetaOp_Succeed)
        return false;
    s.BeginBlock();
    int numValues = anim.GetNumValues(), numTypes = 0;
    for (const auto& list : byKind) numTypes += list.empty() ? 0 : 1;
    s.serialize_int(numValues);
    s.serialize_int(dataSize);
    s.serialize_int(numTypes);
    for (int k = 0; k < 2; ++k) {
        if (byKind[size_t(k)].empty()) continue;
        Symbol type = kinds[k].compressed->GetDescriptionSymbol();
        uint16_t count = uint16_t(byKind[size_t(k)].size()), version = 0;
        s.serialize_Symbol(type);
        s.serialize_uint16(count);
        s.serialize_uint16(version);
    }
    auto body = [&](auto* v, const Kind& kind) {
        uint16_t n = uint16_t(v->mSamples.GetSize());
        s.serialize_uint16(n);
        for (auto& sample : v->mSamples) {
            PerformMetaSerialize(&s, &sample.mValue, kind.sample);
            s.serialize_float(sample.mTime);
        }
        // Each key's segment code is its tangent mode less one, two bits a key from the lowest.
        std::vector<uint8_t> codes((size_t(n) + 3) / 4, 0);
        for (int i = 0; i < n; ++i)
            codes[size_t(i) / 4] |= uint8_t((std::clamp(v->mSamples[i].mTangentMode, 1, 4) - 1) << (2 * (i % 4)));
        if (!codes.empty()) s.serialize_bytes(codes.data(), int(codes.size()));
    };
    for (AnimationValueInterfaceBase* v : byKind[0]) body(static_cast<KeyframedValue<Quaternion>*>(v), kinds[0]);
    for (AnimationValueInterfaceBase* v : byKind[1]) body(static_cast<KeyframedValue<Vector3>*>(v), kinds[1]);
    for (const auto& list : byKind)
        for (AnimationValueInterfaceBase* v : list) {
            uint32_t flags = v->GetSharedFlags();
            s.serialize_uint32(flags);
        }
    uint16_t nameBytes = 0;
    s.serialize_uint16(nameBytes);
    for (const auto& list : byKind)
        for (AnimationValueInterfaceBase* v : list) s.serialize_Symbol(v->mName);
    return s.EndBlock() && s.GetErrorBits() == 0;
}

// Writes every resource of out into folder, each through a temporary file
// and a rename; when one cannot be written (said on standard error) the ones
// already written are removed again and false is returned.
inline bool Write(Output& out, const std::string& folder, std::vector<std::string>& written) {
    const std::string base = folder.empty() ? std::string() : folder + "/";
    std::vector<std::pair<std::string, StreamBytes>> files;
    bool ok = true;
    auto compose = [&](const std::string& name, auto fill) {
        files.emplace_back(name, StreamBytes());
        if (ok && !ToolComposeStream(base + name, fill, files.back().second)) {
            std::fprintf(stderr, "qvimport: cannot write \"%s\"\n", (base + name).c_str());
            ok = false;
        }
    };
    const std::string name = out.mesh.members.mName.c_str();
    compose(name + ".d3dmesh", [&](MetaStream& s) {
        MeshWriter::Write(s, out.mesh);
        return s.GetErrorBits() == 0;
    });
    if (out.hasSkeleton)
        compose(name + ".skl", [&](MetaStream& s) { return PerformMetaSerialize(&s, &out.skeleton); });
    for (Output::Clip& c : out.animations)
        compose(c.file, [&](MetaStream& s) {
            return c.compressed ? WriteCompressed(s, *c.animation) : PerformMetaSerialize(&s, c.animation.get());
        });
    for (const TextureWriter::Texture& t : out.textures)
        compose(t.name, [&](MetaStream& s) { return TextureWriter::Write(s, t); });
    for (size_t i = 0; ok && i < files.size(); ++i) {
        ok = ToolWriteFile("qvimport", base + files[i].first, files[i].second.data(), files[i].second.size());
        if (ok) written.push_back(files[i].first);
    }
    if (!ok) {
        for (const std::string& w : written) std::remove((base + w).c_str());
        written.clear();
    }
    return ok;
}

}  // namespace SceneImport
