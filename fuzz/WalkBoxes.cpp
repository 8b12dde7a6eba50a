// Fuzzes the walk-box reader, then what a loaded walk box goes through: the
// rebuild, a path search between two points and the point queries. The first
// input byte picks the form: with bit 7 set, the rest is the whole body after
// the header of an empty walk box's file; else a small grid of cells (chosen
// by the next byte) is written and the remaining bytes, taken in threes
// (offset low, offset high, value), overwrite its bytes. The last eight bytes
// place the search's start and destination.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "FuzzStreamFile.h"
#include "Movement/WalkBoxes.h"
#include "Movement/WalkPath.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

struct Body : FuzzStreamFile {
    Body() : FuzzStreamFile("fuzz.wbox") {}
};

std::vector<char> Write(WalkBoxes& w) { return FuzzWriteObject(w, "fuzz.wbox"); }

// Cells of a 4x4 grid, one bit each; half of them as quads.
WalkBoxes Grid(uint8_t cells) {
    WalkBoxes w;
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x) w.AddVert(Vector3(float(x), 0.0f, float(z)), true);
    for (int c = 0; c < 8; ++c) {
        if (!(cells & (1 << c))) continue;
        const int x = c % 4, z = c / 4 * 2 + (c & 1);
        const int a = z * 5 + x, b = a + 1, d = a + 5, e = a + 6;
        if (c & 2) {
            WalkBoxes::Quad& q = w.mQuads.Push_Back();
            q.mVerts[0] = a, q.mVerts[1] = b, q.mVerts[2] = d, q.mVerts[3] = e;
        } else {
            WalkBoxes::Tri& t = w.mTris.Push_Back();
            t.mVerts[0] = a, t.mVerts[1] = b, t.mVerts[2] = e;
            WalkBoxes::Tri& u = w.mTris.Push_Back();
            u.mVerts[0] = a, u.mVerts[1] = e, u.mVerts[2] = d;
        }
    }
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        WalkBoxes::RegisterTypes();
        return true;
    }();
    (void)sReady;
    if (size < 10) return 0;
    const uint8_t* place = data + size - 8;
    size -= 8;
    std::vector<char> bytes;
    if (data[0] & 0x80) {
        static const std::vector<char> kHeader = [] {
            WalkBoxes empty;
            return FuzzStreamHeader("fuzz.wbox", Write(empty));
        }();
        bytes = kHeader;
        bytes.insert(bytes.end(), reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    } else {
        WalkBoxes grid = Grid(data[1]);
        bytes = Write(grid);
        for (size_t i = 2; i + 2 < size && !bytes.empty(); i += 3)
            bytes[(size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size()] = char(data[i + 2]);
    }
    Body input;
    MetaStream in;
    if (!FuzzOpenForRead(in, input, bytes)) return 0;
    WalkBoxes w;
    if (!PerformMetaSerialize(&in, &w)) return 0;
    w.UpdateAll();
    auto coord = [&](int i) { return (int(place[i]) - 32) / 32.0f; };
    const Vector3 start(coord(0), coord(1) / 8, coord(2)), dest(coord(3), coord(4) / 8, coord(5));
    const float radius = (place[6] & 0x0F) / 32.0f;
    if (place[7] & 1) w.DisableTri(place[7] >> 1, true);
    WalkPath path;
    w.FindPath(start, dest, radius, path, (place[6] & 0x80) != 0);
    path.GetPosition(path.GetLength() * 0.5f);
    Vector3 out;
    w.GetPointOnWalkBoxes(dest, radius, &out, false, -1.0f);
    w.IntersectsWalkBoxes(start + Vector3(0, 5, 0), -Vector3::Up, radius, &out, false, (place[7] & 2) ? 1.0f : -1.0f);
    return 0;
}
