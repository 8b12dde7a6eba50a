// The importer of 3D files against Assimp's own import of the same file
// (aiImportFile with the same post-processing), side by side: a skinned grid
// of 1,000, 10,000 and 100,000 triangles on a chain of 24 joints, with one
// 10-second animation keyed 30 times a second, written by the benchmark as
// glTF. The importer's time includes Assimp's read, the conversion and
// writing every file; "ratio" is its time over Assimp's.
#include <assimp/cimport.h>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../tools/SceneImport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kJoints = 24;
constexpr float kSeconds = 10.0f;
constexpr int kKeysPerSecond = 30;

void Put(std::vector<char>& bin, const void* p, size_t n) {
    bin.insert(bin.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
    while (bin.size() % 4) bin.push_back(0);
}

// A grid of about `triangles` triangles standing in the x-y plane, 2 units
// tall, each vertex on the two joints nearest its height; the joints turn
// about z in a wave.
fs::path WriteModel(int triangles) {
    const fs::path dir = fs::path(QV_BINARY_DIR) / "bench_tmp" / ("import_" + std::to_string(triangles));
    const fs::path file = dir / "grid.gltf";
    if (fs::exists(file)) return file;
    fs::create_directories(dir);
    const int side = std::max(2, int(std::lround(std::sqrt(triangles / 2.0))));
    const int n = side + 1;
    std::vector<float> pos, nrm, uv, wgt;
    std::vector<uint8_t> jnt;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = float(x) / side, fy = float(y) / side;
            pos.insert(pos.end(), {fx - 0.5f, fy * 2.0f, 0.1f * std::sin(fx * 6.0f)});
            nrm.insert(nrm.end(), {0, 0, 1});
            uv.insert(uv.end(), {fx, 1 - fy});
            const float at = fy * (kJoints - 1);
            const int j = std::min(kJoints - 2, int(at));
            const float t = at - float(j);
            jnt.insert(jnt.end(), {uint8_t(j), uint8_t(j + 1), 0, 0});
            wgt.insert(wgt.end(), {1 - t, t, 0, 0});
        }
    std::vector<uint32_t> idx;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint32_t a = uint32_t(y * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
    std::vector<float> ibm;
    for (int j = 0; j < kJoints; ++j) {
        const float h = 2.0f * float(j) / (kJoints - 1);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -h, 0, 1};
        ibm.insert(ibm.end(), m, m + 16);
    }
    const int keys = int(kSeconds * kKeysPerSecond) + 1;
    std::vector<float> times, rots;
    for (int k = 0; k < keys; ++k) times.push_back(float(k) / kKeysPerSecond);
    for (int j = 0; j < kJoints; ++j)
        for (int k = 0; k < keys; ++k) {
            const float a = 0.05f * std::sin(times[size_t(k)] * 2.0f + float(j) * 0.3f);
            rots.insert(rots.end(), {0, 0, std::sin(a / 2), std::cos(a / 2)});
        }

    std::vector<char> bin;
    struct View { size_t offset, length; };
    std::vector<View> views;
    auto add = [&](const void* p, size_t bytes) {
        views.push_back({bin.size(), bytes});
        Put(bin, p, bytes);
    };
    add(pos.data(), pos.size() * 4);
    add(nrm.data(), nrm.size() * 4);
    add(uv.data(), uv.size() * 4);
    add(jnt.data(), jnt.size());
    add(wgt.data(), wgt.size() * 4);
    add(idx.data(), idx.size() * 4);
    add(ibm.data(), ibm.size() * 4);
    add(times.data(), times.size() * 4);
    for (int j = 0; j < kJoints; ++j) add(&rots[size_t(j) * keys * 4], size_t(keys) * 16);
    std::ofstream(dir / "grid.bin", std::ios::binary).write(bin.data(), std::streamsize(bin.size()));

    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[";
    json += "{\"name\":\"Grid\",\"mesh\":0,\"skin\":0},";
    for (int j = 0; j < kJoints; ++j) {
        json += "{\"name\":\"j" + std::to_string(j) + "\"";
        if (j > 0) json += ",\"translation\":[0," + std::to_string(2.0 / (kJoints - 1)) + ",0]";
        if (j + 1 < kJoints) json += ",\"children\":[" + std::to_string(j + 2) + "]";
        json += j + 1 < kJoints ? "}," : "}";
    }
    json += "],\"bufferViews\":[";
    for (size_t v = 0; v < views.size(); ++v)
        json += "{\"buffer\":0,\"byteOffset\":" + std::to_string(views[v].offset) + ",\"byteLength\":" +
                std::to_string(views[v].length) + "}" + (v + 1 < views.size() ? "," : "");
    json += "],\"buffers\":[{\"uri\":\"grid.bin\",\"byteLength\":" + std::to_string(bin.size()) + "}],\"accessors\":[";
    const int verts = n * n;
    char b[512];
    std::snprintf(b, sizeof b,
                  "{\"bufferView\":0,\"componentType\":5126,\"count\":%d,\"type\":\"VEC3\",\"min\":[-0.5,0,-0.1],\"max\":[0.5,2,0.1]},"
                  "{\"bufferView\":1,\"componentType\":5126,\"count\":%d,\"type\":\"VEC3\"},"
                  "{\"bufferView\":2,\"componentType\":5126,\"count\":%d,\"type\":\"VEC2\"},"
                  "{\"bufferView\":3,\"componentType\":5121,\"count\":%d,\"type\":\"VEC4\"},"
                  "{\"bufferView\":4,\"componentType\":5126,\"count\":%d,\"type\":\"VEC4\"},",
                  verts, verts, verts, verts, verts);
    json += b;
    std::snprintf(b, sizeof b,
                  "{\"bufferView\":5,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"},"
                  "{\"bufferView\":6,\"componentType\":5126,\"count\":%d,\"type\":\"MAT4\"},"
                  "{\"bufferView\":7,\"componentType\":5126,\"count\":%d,\"type\":\"SCALAR\",\"min\":[0],\"max\":[%g]}",
                  idx.size(), kJoints, keys, double(kSeconds));
    json += b;
    for (int j = 0; j < kJoints; ++j)
        json += ",{\"bufferView\":" + std::to_string(8 + j) + ",\"componentType\":5126,\"count\":" + std::to_string(keys) +
                ",\"type\":\"VEC4\"}";
    json += "],\"meshes\":[{\"name\":\"Grid\",\"primitives\":[{\"attributes\":{\"POSITION\":0,\"NORMAL\":1,"
            "\"TEXCOORD_0\":2,\"JOINTS_0\":3,\"WEIGHTS_0\":4},\"indices\":5}]}],";
    json += "\"skins\":[{\"inverseBindMatrices\":6,\"joints\":[";
    for (int j = 0; j < kJoints; ++j) json += std::to_string(j + 1) + (j + 1 < kJoints ? "," : "");
    json += "]}],\"animations\":[{\"name\":\"Sway\",\"channels\":[";
    for (int j = 0; j < kJoints; ++j)
        json += "{\"sampler\":" + std::to_string(j) + ",\"target\":{\"node\":" + std::to_string(j + 1) +
                ",\"path\":\"rotation\"}}" + (j + 1 < kJoints ? "," : "");
    json += "],\"samplers\":[";
    for (int j = 0; j < kJoints; ++j)
        json += "{\"input\":7,\"output\":" + std::to_string(8 + j) + "}" + (j + 1 < kJoints ? "," : "");
    json += "]}]}";
    std::ofstream(file) << json;
    return file;
}

aiPropertyStore* Properties() {
    aiPropertyStore* props = aiCreatePropertyStore();
    aiSetImportPropertyInteger(props, AI_CONFIG_PP_LBW_MAX_WEIGHTS, SceneImport::kMaxBonesPerVertex);
    return props;
}

double AssimpSeconds(const fs::path& file) {
    aiPropertyStore* props = Properties();
    const auto start = std::chrono::steady_clock::now();
    const aiScene* scene = aiImportFileExWithProperties(file.c_str(), SceneImport::kPostProcess, nullptr, props);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (scene) aiReleaseImport(scene);
    aiReleasePropertyStore(props);
    return scene ? s : -1.0;
}

double ImportSeconds(const fs::path& file, const fs::path& out, std::string* error) {
    const auto start = std::chrono::steady_clock::now();
    SceneImport::Output result;
    std::vector<std::string> written;
    const bool ok = SceneImport::Read(file.string(), SceneImport::Options(), result) &&
                    SceneImport::Write(result, out.string(), written);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok && error && error->empty()) *error = result.error;
    return ok ? s : -1.0;
}

// Both imports in turn within each iteration, so that the machine's load
// falls on both alike; the time reported is the importer's.
void BM_ImportAgainstAssimp(benchmark::State& state) {
    static bool initialized = (SceneImport::Initialize(), true);
    (void)initialized;
    const fs::path file = WriteModel(int(state.range(0)));
    const fs::path out = file.parent_path() / "out";
    fs::create_directories(out);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = AssimpSeconds(file);
        std::string error;
        const double b = ImportSeconds(file, out, &error);
        if (a < 0 || b < 0) {
            state.SkipWithError(("import failed: " + error).c_str());
            return;
        }
        theirs += a;
        ours += b;
        state.SetIterationTime(b);
    }
    state.counters["assimp_ms"] = benchmark::Counter(1000.0 * theirs / double(state.iterations()));
    state.counters["import_ms"] = benchmark::Counter(1000.0 * ours / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(ours / theirs);
}
BENCHMARK(BM_ImportAgainstAssimp)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
