#!/usr/bin/env python3
"""The demo's art, written as a 3D artist's tool would export it: the hero as
a skinned, animated, textured glTF 2.0 model (demo_hero.gltf, .bin and its
picture demo_hero.png) for qvimport, and the crate's picture demo_crate.png
for qvtexture.

usage: demo_art.py OUT_DIR

The hero: two strips 0.6 wide crossed at right angles (it shows whichever way
it faces), each side of each strip with vertices of its own so both sides are
lit; the lower two rows (y = 0 and 1.2) ride the joint "root", the top row
(y = 2.4) the joint "top" at y = 1.2. Its animations are named as the demo's
chores, scripts and scene name them ("demo_wave" is written "demo_wave.anm"
by qvimport --own-names):
  demo_wave        the top sways 35 degrees to each side about the view axis, 2 s
  demo_walk        one step cycle, 1 s: the root travels 2 units forward (the
                   agent's motion: qvimport --root-motion root) while the top
                   rocks 15 degrees forward and back
  demo_line, 2     the lips of lines 1 and 2: the top nods once each 0.3 s
  demo_mouth_open  the phoneme AA's pose: the top tipped 30 degrees towards the camera
  demo_mouth_shut  the phoneme MM's pose: the top straight

Positions are in glTF's frame (right-handed, y up, +z towards the viewer of a
model that faces the camera); the engine's frame mirrors z.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from gltf_write import ARRAY, ELEMENTS, FLOAT, UBYTE, USHORT, Buffer, axis_angle, f32, png  # noqa: E402

KEYS_PER_SECOND = 30   # the smooth curves, sampled for glTF's straight-line keys


def checker(light, dark, size=64, square=16):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            row += (dark if (x // square + y // square) % 2 else light) + (255,)
        rows.append(row)
    return png(size, size, rows)


def hero_mesh():
    """The crossed strips: positions, normals, UVs, joints and triangles."""
    half = 0.3
    rows = [0.0, 1.2, 2.4]
    columns = [3, 2]   # vertices across each strip
    positions, normals, uvs, joints, index = [], [], [], [], {}
    for side in (0, 1):
        n = 1.0 if side == 0 else -1.0
        for strip in (0, 1):
            for row in range(3):
                for c in range(columns[strip]):
                    u = c / (columns[strip] - 1)
                    across = -half + 2 * half * u
                    index[side, strip, row, c] = len(positions)
                    positions.append((across, rows[row], 0.0) if strip == 0 else (0.0, rows[row], across))
                    normals.append((0.0, 0.0, n) if strip == 0 else (n, 0.0, 0.0))
                    uvs.append((u, 1.0 - 0.5 * row))
                    joints.append(1 if row == 2 else 0)
    triangles = []
    for side in (0, 1):
        for strip in (0, 1):
            for row in range(2):
                for c in range(columns[strip] - 1):
                    a, b = index[side, strip, row, c], index[side, strip, row, c + 1]
                    cc, d = index[side, strip, row + 1, c], index[side, strip, row + 1, c + 1]
                    quad = [(a, b, d), (a, d, cc)]
                    for tri in quad:
                        triangles.append(facing(tri, positions, normals[a]))
    return positions, normals, uvs, joints, triangles


def facing(tri, positions, normal):
    """The triangle wound counter-clockwise seen from its normal's side (glTF's front)."""
    pa, pb, pc = (positions[i] for i in tri)
    u = [pb[k] - pa[k] for k in range(3)]
    v = [pc[k] - pa[k] for k in range(3)]
    cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return tri if sum(cross[k] * normal[k] for k in range(3)) > 0 else (tri[0], tri[2], tri[1])


def catmull_rom(keys, t):
    """The angle at t of keys [(time, angle)] on a Catmull-Rom curve through them
    (the ends repeat their own key), as the engine's smooth keys run."""
    if t <= keys[0][0]:
        return keys[0][1]
    for i in range(len(keys) - 1):
        (t1, v1), (t2, v2) = keys[i], keys[i + 1]
        if t1 <= t <= t2:
            v0 = keys[i - 1][1] if i > 0 else v1
            v3 = keys[i + 2][1] if i + 2 < len(keys) else v2
            s = (t - t1) / (t2 - t1)
            return 0.5 * (2 * v1 + (v2 - v0) * s + (2 * v0 - 5 * v1 + 4 * v2 - v3) * s * s +
                          (3 * v1 - v0 - 3 * v2 + v3) * s * s * s)
    return keys[-1][1]


def sampled(keys):
    """Key times every 1/KEYS_PER_SECOND s over the keys' span, with their angles."""
    length = keys[-1][0]
    steps = max(1, round(length * KEYS_PER_SECOND))
    times = [f32(length * i / steps) for i in range(steps + 1)]
    return times, [catmull_rom(keys, t) for t in times]


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "demo_hero.png"), "wb") as f:
        f.write(checker((90, 170, 230), (40, 90, 160)))
    with open(os.path.join(out_dir, "demo_crate.png"), "wb") as f:
        f.write(checker((230, 170, 90), (150, 90, 40)))

    buf = Buffer()
    positions, normals, uvs, joints, triangles = hero_mesh()
    acc = {
        "pos": buf.add("f", positions, "VEC3", FLOAT, ARRAY, minmax=True),
        "nrm": buf.add("f", normals, "VEC3", FLOAT, ARRAY),
        "uv": buf.add("f", uvs, "VEC2", FLOAT, ARRAY),
        "jnt": buf.add("B", [(j, 0, 0, 0) for j in joints], "VEC4", UBYTE, ARRAY),
        "wgt": buf.add("f", [(1.0, 0.0, 0.0, 0.0)] * len(joints), "VEC4", FLOAT, ARRAY),
        "idx": buf.add("H", [i for tri in triangles for i in tri], "SCALAR", USHORT, ELEMENTS),
    }
    top_at = 1.2
    # Inverse bind matrices (column-major): root at the origin, top at y = 1.2.
    identity = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
    acc["ibm"] = buf.add("f", [identity, identity[:13] + [-top_at] + identity[14:]], "MAT4", FLOAT)

    # The clips: (name, {joint: [(time, angle)] about an axis}, root travel or None).
    x_axis, z_axis = (1, 0, 0), (0, 0, 1)
    wave, step, nod = math.radians(35), math.radians(15), math.radians(30)
    # The engine's rotations mirror glTF's: a turn about z keeps its sense, one about x flips it.
    clips = [
        ("demo_wave", z_axis, [(0.0, 0.0), (0.5, wave), (1.5, -wave), (2.0, 0.0)], None),
        ("demo_walk", x_axis, [(0.0, 0.0), (0.25, -step), (0.75, step), (1.0, 0.0)], 2.0),
        ("demo_line", x_axis, [(0.15 * k, nod if k % 2 else 0.0) for k in range(11)], None),
        ("2", x_axis, [(0.15 * k, nod if k % 2 else 0.0) for k in range(5)], None),
        ("demo_mouth_open", x_axis, [(0.0, nod), (0.3, nod)], None),
        ("demo_mouth_shut", x_axis, [(0.0, 0.0), (0.3, 0.0)], None),
    ]
    animations = []
    for name, axis, keys, travel in clips:
        times, angles = sampled(keys)
        t = buf.add("f", times, "SCALAR", FLOAT, minmax=True)
        q = buf.add("f", [tuple(f32(c) for c in axis_angle(axis, a)) for a in angles], "VEC4", FLOAT)
        channels = [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]
        samplers = [{"input": t, "output": q, "interpolation": "LINEAR"}]
        if travel:
            # Forward is the engine's +z, glTF's -z.
            ends = buf.add("f", [0.0, f32(keys[-1][0])], "SCALAR", FLOAT, minmax=True)
            moves = buf.add("f", [(0.0, 0.0, 0.0), (0.0, 0.0, -travel)], "VEC3", FLOAT)
            channels.append({"sampler": 1, "target": {"node": 1, "path": "translation"}})
            samplers.append({"input": ends, "output": moves, "interpolation": "LINEAR"})
        animations.append({"name": name, "channels": channels, "samplers": samplers})

    doc = {
        "asset": {"version": "2.0", "generator": "demo_art.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [
            {"name": "Hero", "mesh": 0, "skin": 0},
            {"name": "root", "children": [2]},
            {"name": "top", "translation": [0.0, top_at, 0.0]},
        ],
        "meshes": [{"name": "Hero", "primitives": [{
            "attributes": {"POSITION": acc["pos"], "NORMAL": acc["nrm"], "TEXCOORD_0": acc["uv"],
                           "JOINTS_0": acc["jnt"], "WEIGHTS_0": acc["wgt"]},
            "indices": acc["idx"], "material": 0, "mode": 4}]}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": acc["ibm"], "skeleton": 1}],
        "materials": [{"name": "demo_hero",
                       "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0.0}}],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}],
        "images": [{"uri": "demo_hero.png"}],
        "animations": animations,
        "buffers": [{"uri": "demo_hero.bin", "byteLength": len(buf.data)}],
        "bufferViews": buf.views,
        "accessors": buf.accessors,
    }
    with open(os.path.join(out_dir, "demo_hero.bin"), "wb") as f:
        f.write(bytes(buf.data))
    with open(os.path.join(out_dir, "demo_hero.gltf"), "w") as f:
        json.dump(doc, f, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
