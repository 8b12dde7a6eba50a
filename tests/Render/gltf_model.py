#!/usr/bin/env python3
"""Writes a skinned, animated, textured glTF 2.0 model from the format's own
layout (JSON, a binary buffer, a PNG), with the numbers an importer must keep:
the vertices, their joints and weights, and skinned positions at sample times,
computed here from the glTF definitions (node matrices, inverse bind matrices,
linear and spherical-linear sampling).

usage: gltf_model.py OUT_DIR [CASE]
CASE changes the model into one of the faulty or unusual inputs below.
Writes OUT_DIR/model.gltf, model.bin, skin.png (or one model.glb holding all
three) and expect.txt:
  vertex X Y Z U V ALPHA J0 W0 J1 W1 ...   (joint names; glTF space)
  pose T X Y Z                              (skinned vertex i at time T, in vertex order)
"""
import json
import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from gltf_write import (ARRAY, ELEMENTS, FLOAT, UBYTE, USHORT, Buffer, axis_angle, f32, png)  # noqa: E402

CASES = ("plain", "glb", "jpeg", "missing-image", "too-many-bones", "points", "lines-only", "npot", "not-a-picture",
         "quads-obj", "broken", "many-joints", "step", "held-rest")


def checker(width, height):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            row += (200, 60, 20, 255) if (x // 2 + y // 2) % 2 else (20, 180, 220, 255)
        rows.append(row)
    return png(width, height, rows)


# ---- matrices (column-major lists of 16, as glTF stores them)

def mat_mul(a, b):
    return [sum(a[k * 4 + r] * b[c * 4 + k] for k in range(4)) for c in range(4) for r in range(4)]


def trs(t=(0, 0, 0), r=(0, 0, 0, 1), s=(1, 1, 1)):
    x, y, z, w = r
    m = [1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
         2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
         2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
         t[0], t[1], t[2], 1]
    for c in range(3):
        for k in range(3):
            m[c * 4 + k] *= s[c]
    return m


def rigid_inverse(m):
    # Rotation and translation only.
    r = [[m[c * 4 + k] for c in range(3)] for k in range(3)]   # r[row][col]
    t = m[12:15]
    out = [0.0] * 16
    for c in range(3):
        for k in range(3):
            out[c * 4 + k] = r[c][k]
    for k in range(3):
        out[12 + k] = -sum(r[i][k] * t[i] for i in range(3))
    out[15] = 1.0
    return out


def apply(m, p):
    return [sum(m[c * 4 + k] * v for c, v in enumerate((p[0], p[1], p[2], 1.0))) for k in range(3)]


def slerp(a, b, s):
    d = sum(x * y for x, y in zip(a, b))
    if d < 0:
        b, d = tuple(-x for x in b), -d
    if d > 0.9995:
        q = [x + (y - x) * s for x, y in zip(a, b)]
    else:
        th = math.acos(d)
        q = [(math.sin((1 - s) * th) * x + math.sin(s * th) * y) / math.sin(th) for x, y in zip(a, b)]
    n = math.sqrt(sum(x * x for x in q))
    return tuple(x / n for x in q)


def sample(times, values, t, rotation):
    if t <= times[0]:
        return values[0]
    if t >= times[-1]:
        return values[-1]
    for i in range(len(times) - 1):
        if times[i] <= t <= times[i + 1]:
            s = (t - times[i]) / (times[i + 1] - times[i])
            if rotation:
                return slerp(values[i], values[i + 1], s)
            return tuple(x + (y - x) * s for x, y in zip(values[i], values[i + 1]))


def build(out_dir, case):
    buf = Buffer()
    # The body: a square column of three rings (y = 0, 1, 2), skinned to root, mid and tip.
    ring = [(-0.25, -0.25), (0.25, -0.25), (0.25, 0.25), (-0.25, 0.25)]
    positions, normals, uvs, colours, joints, weights = [], [], [], [], [], []
    ring_weights = {0: [(0, 1.0)], 1: [(0, 0.5), (1, 0.5)], 2: [(1, 0.25), (2, 0.75)]}
    for level in range(3):
        for k, (x, z) in enumerate(ring):
            positions.append((x, float(level), z))
            n = math.sqrt(x * x + z * z)
            normals.append((x / n, 0.0, z / n))
            uvs.append((k / 4.0, level / 2.0))
            colours.append((1.0, 1.0, 1.0, f32(0.25 + 0.25 * level)))
            w = list(ring_weights[level])
            if case == "too-many-bones" and level == 1:
                w = [(0, 0.4), (1, 0.3), (2, 0.2), (3, 0.1)]
            joints.append(w)
    indices = []
    for level in range(2):
        for k in range(4):
            a, b = level * 4 + k, level * 4 + (k + 1) % 4
            c, d = a + 4, b + 4
            indices += [a, b, d, a, d, c]
    # Counter-clockwise seen from outside: wound by the face's outward side.
    fixed = []
    for i in range(0, len(indices), 3):
        a, b, c = indices[i:i + 3]
        pa, pb, pc = positions[a], positions[b], positions[c]
        u = [pb[j] - pa[j] for j in range(3)]
        v = [pc[j] - pa[j] for j in range(3)]
        cr = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        centre = [(pa[j] + pb[j] + pc[j]) / 3 for j in range(3)]
        out = (centre[0], 0, centre[2])
        fixed += [a, b, c] if sum(cr[j] * out[j] for j in range(3)) > 0 else [a, c, b]
    indices = fixed
    joint_rows = []
    weight_rows = []
    for w in joints:
        w = sorted(w, key=lambda jw: jw[0])
        # Unused slots name joint 0 with weight 0, as the format asks.
        j4 = [j for j, _ in w] + [0] * (4 - len(w))
        w4 = [f32(x) for _, x in w] + [0.0] * (4 - len(w))
        joint_rows.append(j4)
        weight_rows.append(w4)

    acc = {}
    acc["pos"] = buf.add("f", positions, "VEC3", FLOAT, ARRAY, minmax=True)
    acc["nrm"] = buf.add("f", normals, "VEC3", FLOAT, ARRAY)
    acc["uv"] = buf.add("f", uvs, "VEC2", FLOAT, ARRAY)
    acc["col"] = buf.add("f", colours, "VEC4", FLOAT, ARRAY)
    acc["jnt"] = buf.add("B", joint_rows, "VEC4", UBYTE, ARRAY)
    acc["wgt"] = buf.add("f", weight_rows, "VEC4", FLOAT, ARRAY)
    acc["idx"] = buf.add("H", indices, "SCALAR", USHORT, ELEMENTS)

    # Nodes: an armature turned 30 degrees about y and moved, a chain of joints.
    arm_t, arm_r = (1.0, 0.0, 0.5), axis_angle((0, 1, 0), math.radians(30))
    local = {
        "Armature": trs(arm_t, arm_r),
        "root": trs((0, 0, 0)),
        "mid": trs((0, 1, 0)),
        "tip": trs((0, 1, 0)),
        "end": trs((0, 0.5, 0)),
    }
    chain = ["root", "mid", "tip", "end"]
    parent = {"root": "Armature", "mid": "root", "tip": "mid", "end": "tip", "Armature": None}

    def world(name, pose):
        m = pose.get(name, local[name])
        p = parent[name]
        return mat_mul(world(p, pose), m) if p else m

    ibm = [rigid_inverse(world(j, {})) for j in chain]
    acc["ibm"] = buf.add("f", ibm, "MAT4", FLOAT)

    # The plate: a static quad in front, of a plain red material.
    plate = [(-0.5, 0.0, 0.0), (0.5, 0.0, 0.0), (0.5, 0.5, 0.0), (-0.5, 0.5, 0.0)]
    acc["ppos"] = buf.add("f", plate, "VEC3", FLOAT, ARRAY, minmax=True)
    acc["pnrm"] = buf.add("f", [(0.0, 0.0, 1.0)] * 4, "VEC3", FLOAT, ARRAY)
    acc["pidx"] = buf.add("H", [0, 1, 2, 0, 2, 3], "SCALAR", USHORT, ELEMENTS)
    plate_t = (0.0, 0.0, 2.0)

    # The wave: mid turns 60 degrees about z and back; root rises along x and z.
    times = [0.0, 1.0, 2.0]
    rots = [(0.0, 0.0, 0.0, 1.0), axis_angle((0, 0, 1), math.radians(60)), (0.0, 0.0, 0.0, 1.0)]
    rots = [tuple(f32(x) for x in q) for q in rots]
    moves = [(0.0, 0.0, 0.0), (0.5, 0.0, -0.25), (0.0, 0.0, 0.0)]
    acc["t"] = buf.add("f", times, "SCALAR", FLOAT, minmax=True)
    acc["rot"] = buf.add("f", rots, "VEC4", FLOAT)
    acc["mov"] = buf.add("f", moves, "VEC3", FLOAT)
    if case == "held-rest":
        # A second clip that holds mid turned and tip placed as they rest.
        acc["hold_t"] = buf.add("f", [0.0, 0.5], "SCALAR", FLOAT, minmax=True)
        acc["hold_rot"] = buf.add("f", [(0.0, 0.0, 0.0, 1.0)] * 2, "VEC4", FLOAT)
        acc["hold_mov"] = buf.add("f", [(0.0, 1.0, 0.0)] * 2, "VEC3", FLOAT)

    prims = [{"attributes": {"POSITION": acc["pos"], "NORMAL": acc["nrm"], "TEXCOORD_0": acc["uv"],
                             "COLOR_0": acc["col"], "JOINTS_0": acc["jnt"], "WEIGHTS_0": acc["wgt"]},
              "indices": acc["idx"], "material": 0, "mode": 4}]
    plate_prim = {"attributes": {"POSITION": acc["ppos"], "NORMAL": acc["pnrm"]}, "indices": acc["pidx"],
                  "material": 1, "mode": 4}
    meshes = [{"name": "Body", "primitives": prims}, {"name": "Plate", "primitives": [plate_prim]}]
    if case == "points":
        dots = buf.add("f", [(0.0, 3.0, 0.0), (0.1, 3.0, 0.0), (0.2, 3.0, 0.0)], "VEC3", FLOAT, ARRAY, minmax=True)
        meshes.append({"name": "Dots", "primitives": [{"attributes": {"POSITION": dots}, "mode": 0}]})
    if case == "lines-only":
        line = buf.add("f", [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0)], "VEC3", FLOAT, ARRAY, minmax=True)
        meshes = [{"name": "Wire", "primitives": [{"attributes": {"POSITION": line}, "mode": 1}]}]

    nodes = [
        {"name": "Armature", "translation": list(arm_t), "rotation": list(arm_r), "children": [1]},
        {"name": "root", "children": [2]},
        {"name": "mid", "translation": [0, 1, 0], "children": [3]},
        {"name": "tip", "translation": [0, 1, 0], "children": [4]},
        {"name": "end", "translation": [0, 0.5, 0]},
        {"name": "Body", "mesh": 0, "skin": 0},
        {"name": "Plate", "mesh": 1, "translation": list(plate_t)},
    ]
    scene_nodes = [0, 5, 6]
    if case == "points":
        nodes.append({"name": "DotsNode", "mesh": 2})
        scene_nodes.append(7)
    if case == "lines-only":
        nodes = [{"name": "WireNode", "mesh": 0}]
        scene_nodes = [0]

    image_name = {"missing-image": "nothere.png", "jpeg": "skin.jpg"}.get(case, "skin.png")
    width, height = (6, 3) if case == "npot" else (8, 8)
    doc = {
        "asset": {"version": "2.0", "generator": "gltf_model.py"},
        "scene": 0,
        "scenes": [{"nodes": scene_nodes}],
        "nodes": nodes,
        "meshes": meshes,
        "materials": [
            {"name": "Skin", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}, "metallicFactor": 0.0},
             "extensions": {"KHR_materials_unlit": {}}},
            {"name": "Paint", "pbrMetallicRoughness": {"baseColorFactor": [1.0, 0.0, 0.0, 1.0], "metallicFactor": 0.0}},
        ],
        "extensionsUsed": ["KHR_materials_unlit"],
        "textures": [{"source": 0, "sampler": 0}],
        "samplers": [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}],
        "images": [{"uri": image_name}],
        "buffers": [{"uri": "model.bin", "byteLength": 0}],
    }
    if case != "lines-only":
        doc["skins"] = [{"joints": [1, 2, 3, 4], "inverseBindMatrices": acc["ibm"], "skeleton": 1}]
        doc["animations"] = [{
            "name": "Wave",
            "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                         {"sampler": 1, "target": {"node": 1, "path": "translation"}}],
            "samplers": [{"input": acc["t"], "output": acc["rot"], "interpolation": "LINEAR"},
                         {"input": acc["t"], "output": acc["mov"],
                          "interpolation": "STEP" if case == "step" else "LINEAR"}],
        }]
        if case == "held-rest":
            doc["animations"].append({
                "name": "Hold",
                "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                             {"sampler": 1, "target": {"node": 3, "path": "translation"}}],
                "samplers": [{"input": acc["hold_t"], "output": acc["hold_rot"], "interpolation": "LINEAR"},
                             {"input": acc["hold_t"], "output": acc["hold_mov"], "interpolation": "LINEAR"}],
            })
    else:
        del doc["materials"], doc["textures"], doc["samplers"], doc["images"], doc["extensionsUsed"]
    os.makedirs(out_dir, exist_ok=True)
    if case == "glb":
        # One binary file: the picture in the buffer, the JSON and the buffer as its two chunks.
        while len(buf.data) % 4:
            buf.data += b"\x00"
        picture = checker(width, height)
        buf.views.append({"buffer": 0, "byteOffset": len(buf.data), "byteLength": len(picture)})
        buf.data += picture
        doc["images"] = [{"bufferView": len(buf.views) - 1, "mimeType": "image/png"}]
        del doc["buffers"][0]["uri"]
    doc["buffers"][0]["byteLength"] = len(buf.data)
    doc["bufferViews"] = buf.views
    doc["accessors"] = buf.accessors
    if case == "glb":
        text = json.dumps(doc).encode()
        text += b" " * (-len(text) % 4)
        body = bytes(buf.data) + b"\x00" * (-len(buf.data) % 4)
        chunks = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(body), 0x004E4942) + body
        with open(os.path.join(out_dir, "model.glb"), "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(chunks)) + chunks)
    else:
        with open(os.path.join(out_dir, "model.bin"), "wb") as f:
            f.write(bytes(buf.data))
    if case == "broken":
        with open(os.path.join(out_dir, "model.gltf"), "w") as f:
            f.write('{"asset": {"version": "2.0"}, "nodes": [')
        return
    if case != "glb":
        with open(os.path.join(out_dir, "model.gltf"), "w") as f:
            json.dump(doc, f, indent=1)
    if case == "glb":
        pass
    elif case == "jpeg":
        # A JPEG made by libjpeg's own cjpeg from a PPM of the same checker.
        ppm = os.path.join(out_dir, "skin.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (width, height))
            for y in range(height):
                for x in range(width):
                    f.write(bytes((200, 60, 20) if (x // 2 + y // 2) % 2 else (20, 180, 220)))
        subprocess.run(["cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", os.path.join(out_dir, "skin.jpg"), ppm], check=True)
    elif case == "not-a-picture":
        with open(os.path.join(out_dir, "skin.png"), "wb") as f:
            f.write(b"this is not a picture at all")
    elif case != "missing-image":
        with open(os.path.join(out_dir, "skin.png"), "wb") as f:
            f.write(checker(width, height))

    # The numbers the import must keep.
    with open(os.path.join(out_dir, "expect.txt"), "w") as f:
        for i, p in enumerate(positions):
            w = [(chain[j], x) for j, x in zip(joint_rows[i], weight_rows[i]) if x > 0]
            f.write("vertex %r %r %r %r %r %r %s\n" % (f32(p[0]), f32(p[1]), f32(p[2]), f32(uvs[i][0]),
                                                       f32(uvs[i][1]), colours[i][3],
                                                       " ".join("%s %r" % jw for jw in w)))
        for p in plate:
            q = [p[k] + plate_t[k] for k in range(3)]
            f.write("static %r %r %r\n" % tuple(q))
        for t in (0.5, 1.0, 1.5):
            pose = {"mid": trs((0, 1, 0), sample(times, rots, t, True)),
                    "root": trs(sample(times, moves, t, False))}
            mats = [mat_mul(world(j, pose), ibm[k]) for k, j in enumerate(chain)]
            for i, p in enumerate(positions):
                acc_p = [0.0, 0.0, 0.0]
                for j, x in zip(joint_rows[i], weight_rows[i]):
                    if x > 0:
                        q = apply(mats[j], p)
                        acc_p = [a + x * b for a, b in zip(acc_p, q)]
                f.write("pose %r %r %r %r\n" % (t, acc_p[0], acc_p[1], acc_p[2]))


def build_chain(out_dir, rings=25):
    """A column of `rings` square rings 0.1 apart, ring k riding joint k of a
    chain; expect.txt lists "ring Y JOINT" for each ring's height."""
    buf = Buffer()
    square = [(-0.25, -0.25), (0.25, -0.25), (0.25, 0.25), (-0.25, 0.25)]
    positions, joint_rows, weight_rows = [], [], []
    for k in range(rings):
        for x, z in square:
            positions.append((x, f32(0.1 * k), z))
            joint_rows.append([k, 0, 0, 0])
            weight_rows.append([1.0, 0.0, 0.0, 0.0])
    indices = []
    for k in range(rings - 1):
        for i in range(4):
            a, b = k * 4 + i, k * 4 + (i + 1) % 4
            indices += [a, b + 4, b, a, a + 4, b + 4]
    acc = {
        "pos": buf.add("f", positions, "VEC3", FLOAT, ARRAY, minmax=True),
        "jnt": buf.add("B", joint_rows, "VEC4", UBYTE, ARRAY),
        "wgt": buf.add("f", weight_rows, "VEC4", FLOAT, ARRAY),
        "idx": buf.add("H", indices, "SCALAR", USHORT, ELEMENTS),
    }
    ibm = [trs((0, -0.1 * k, 0)) for k in range(rings)]
    acc["ibm"] = buf.add("f", ibm, "MAT4", FLOAT)
    nodes = [{"name": "Column", "mesh": 0, "skin": 0}]
    for k in range(rings):
        node = {"name": "j%d" % k}
        if k:
            node["translation"] = [0, 0.1, 0]
        if k + 1 < rings:
            node["children"] = [k + 2]
        nodes.append(node)
    doc = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}], "nodes": nodes,
        "meshes": [{"name": "Column", "primitives": [{"attributes": {"POSITION": acc["pos"], "JOINTS_0": acc["jnt"],
                                                                     "WEIGHTS_0": acc["wgt"]}, "indices": acc["idx"]}]}],
        "skins": [{"joints": list(range(1, rings + 1)), "inverseBindMatrices": acc["ibm"]}],
        "buffers": [{"uri": "model.bin", "byteLength": len(buf.data)}],
        "bufferViews": buf.views, "accessors": buf.accessors,
    }
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "model.bin"), "wb") as f:
        f.write(bytes(buf.data))
    with open(os.path.join(out_dir, "model.gltf"), "w") as f:
        json.dump(doc, f, indent=1)
    with open(os.path.join(out_dir, "expect.txt"), "w") as f:
        for k in range(rings):
            f.write("ring %r j%d\n" % (f32(0.1 * k), k))


def write_obj(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "model.obj"), "w") as f:
        f.write("o Panel\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\n")


if __name__ == "__main__":
    if len(sys.argv) < 2 or (len(sys.argv) > 2 and sys.argv[2] not in CASES):
        sys.exit(__doc__)
    case = sys.argv[2] if len(sys.argv) > 2 else "plain"
    if case == "quads-obj":
        write_obj(sys.argv[1])
    elif case == "many-joints":
        build_chain(sys.argv[1])
    else:
        build(sys.argv[1], case)
