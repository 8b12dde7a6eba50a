// Walk boxes from a plain text description, for the content tool, the tests
// and the demo's content. One statement a line ("#" starts a comment):
//   v X Y Z        a vertex (numbered from 0 in order)
//   t A B C        a triangle over three vertex numbers
//   q A B C D      a quad (the triangles A B C and D C B, numbered after all
//                  the t statements)
//   off T          triangle T of the t statements above starts disabled
// The result is a WalkBoxes ready to be written ("*.wbox").
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "Movement/WalkBoxes.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

inline bool WalkBoxesFromText(const std::string& text, WalkBoxes& out, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const char* what) {
        if (error) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::istringstream ls(line);
        std::string op;
        if (!(ls >> op) || op[0] == '#') continue;
        if (op == "v") {
            WalkBoxes::Vert v;
            if (!(ls >> v.mPos.x >> v.mPos.y >> v.mPos.z)) return fail("v needs three numbers");
            out.mVerts.Push_Back(v);
        } else if (op == "t") {
            WalkBoxes::Tri t;
            if (!(ls >> t.mVerts[0] >> t.mVerts[1] >> t.mVerts[2])) return fail("t needs three vertex numbers");
            out.mTris.Push_Back(t);
        } else if (op == "q") {
            WalkBoxes::Quad q;
            if (!(ls >> q.mVerts[0] >> q.mVerts[1] >> q.mVerts[2] >> q.mVerts[3]))
                return fail("q needs four vertex numbers");
            out.mQuads.Push_Back(q);
        } else if (op == "off") {
            int t = -1;
            if (!(ls >> t) || t < 0 || t >= out.mTris.GetSize()) return fail("off needs a triangle number");
            out.mTris[t].mFlags.Set(WalkBoxes::eTriDisabled);
        } else {
            return fail("unknown statement");
        }
    }
    if (!out.Validate("WalkBoxesFromText")) {
        if (error) *error = "a triangle or quad names a vertex that is not there";
        return false;
    }
    // As a load would: quads become triangle pairs after the triangles, and
    // everything derived is rebuilt, so the file holds what the engine uses.
    for (int q = 0; q < out.mQuads.GetSize(); ++q) {
        const WalkBoxes::Quad qd = out.mQuads[q];
        auto pos = [&](int k) { return out.mVerts[qd.mVerts[k]].mPos; };
        out.AddTri(pos(0), pos(1), pos(2), false);
        out.AddTri(pos(3), pos(2), pos(1), false);
    }
    out.mQuads.Clear();
    out.UpdateAll();
    return true;
}

// Writes the walk boxes through the engine's meta streams.
inline bool SaveWalkBoxes(WalkBoxes& boxes, const String& name) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
    const bool ok = PerformMetaSerialize(&stream, &boxes);
    return stream.Close() && ok;
}
