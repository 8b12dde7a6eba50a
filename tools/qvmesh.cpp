// qvmesh: writes a mesh file ("*.d3dmesh") from a text description.
//   qvmesh IN.txt OUT.d3dmesh [--packed]
// One statement a line ('#' starts a comment):
//   name NAME                  the mesh's name
//   v X Y Z                    a vertex position
//   n X Y Z                    its normal (one per vertex, or none)
//   uv U V                     its first texture coordinates (one per vertex, or none)
//   a ALPHA                    its vertex alpha (one per vertex, or none)
//   f A B C                    a triangle of vertex numbers (from 0)
//   set FIRST COUNT [diffuse TEXTURE] [alpha MODE] [group NAME] [lit self|lights]
//                              a triangle set over triangles FIRST .. FIRST+COUNT-1,
//                              lit by the scene's lights (the default) or drawn
//                              at its own full brightness
//   toon                       cartoon rendering
//   packed                     every stream in its bit-packed form (also --packed)
// Without a "set" line one set covers every triangle.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Foundation/Thread.h"
#include "MeshWriter.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvmesh IN.txt OUT.d3dmesh [--packed]\n";
int Usage() {
    return ToolUsage("qvmesh", kUsage);
}

int Bad(int line, const std::string& what) {
    std::fprintf(stderr, "qvmesh: line %d: %s\n", line, what.c_str());
    return 1;
}

// The renderer draws a set with the texture instance its index names (one per
// distinct name, in the mesh's own list); the handle is the same texture for
// the set's own queries.
void UseDiffuse(D3DMesh& mesh, D3DMesh::TriangleSet& set, const std::string& texture) {
    const String name(texture.c_str());
    int index = 0;
    while (index < mesh.mDiffuseTextureNames.GetSize() && !(mesh.mDiffuseTextureNames[index] == name)) ++index;
    if (index == mesh.mDiffuseTextureNames.GetSize()) mesh.mDiffuseTextureNames.Push_Back(name);
    set.mDiffuseTextureIndex = index;
    set.mhDiffuseMap = Handle<Q5Texture>(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvmesh", kUsage, {"--packed"}); rc >= 0) return rc;
    if (argc < 3) return Usage();
    bool packed = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--packed") packed = true;
        else return Usage();
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "qvmesh: cannot read %s\n", argv[1]);
        return 1;
    }
    Thread::InitMainThread();
    ObjCacheMgr names;   // the texture handles name their files here
    MeshWriter::Mesh mesh;
    std::string text;
    int lineNo = 0;
    bool anySet = false;
    while (std::getline(in, text)) {
        ++lineNo;
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream line(text);
        std::string word;
        if (!(line >> word)) continue;
        if (word == "name") {
            std::string name;
            line >> name;
            mesh.members.mName = String(name.c_str());
        } else if (word == "v" || word == "n") {
            MeshWriter::V3 p;
            if (!(line >> p.x >> p.y >> p.z)) return Bad(lineNo, "three numbers expected");
            (word == "v" ? mesh.positions : mesh.normals).push_back(p);
        } else if (word == "uv") {
            float u, v;
            if (!(line >> u >> v)) return Bad(lineNo, "two numbers expected");
            mesh.uv0.push_back(u);
            mesh.uv0.push_back(v);
        } else if (word == "a") {
            float a;
            if (!(line >> a)) return Bad(lineNo, "a number expected");
            mesh.alpha.push_back(a);
        } else if (word == "f") {
            long a, b, c;
            if (!(line >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a > 65535 || b > 65535 || c > 65535)
                return Bad(lineNo, "three vertex numbers expected");
            mesh.indices.insert(mesh.indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
        } else if (word == "set") {
            int first, count;
            if (!(line >> first >> count) || first < 0 || count < 0) return Bad(lineNo, "FIRST COUNT expected");
            D3DMesh::TriangleSet& set = MeshWriter::AddSet(mesh, first, count);
            anySet = true;
            std::string key, value;
            while (line >> key >> value) {
                if (key == "diffuse") UseDiffuse(mesh.members, set, value);
                else if (key == "alpha") set.mAlphaMode = std::atoi(value.c_str());
                else if (key == "group") set.mLightingGroup = Symbol(String(value.c_str()));
                else if (key == "lit") set.mbSelfIlluminated = value == "self";
                else return Bad(lineNo, "unknown set option " + key);
            }
        } else if (word == "toon") {
            mesh.members.mbToonRendering = true;
        } else if (word == "packed") {
            packed = true;
        } else {
            return Bad(lineNo, "unknown statement " + word);
        }
    }
    const size_t n = mesh.positions.size();
    if ((!mesh.normals.empty() && mesh.normals.size() != n) || (!mesh.uv0.empty() && mesh.uv0.size() != 2 * n) ||
        (!mesh.alpha.empty() && mesh.alpha.size() != n))
        return Bad(lineNo, "every stream needs one entry per vertex");
    for (uint16_t i : mesh.indices)
        if (i >= n) return Bad(lineNo, "a triangle names a vertex that is not there");
    if (!anySet && !mesh.indices.empty()) MeshWriter::AddSet(mesh, 0, int(mesh.indices.size() / 3));
    mesh.packed = packed;
    mesh.packedIndices = packed;
    MeshWriter::SetBounds(mesh);

    const bool ok = ToolWriteStream("qvmesh", argv[2], [&](MetaStream& out) {
        MeshWriter::Write(out, mesh);
        return true;
    });
    return ok ? 0 : 1;
}
