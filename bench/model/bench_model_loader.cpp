// Load time of the 3D Studio reader and cost of the vertex normals, for a model of
// the hand's size and for a large one, against the walk of every face for every
// vertex that the normals' definition describes.
//
// The large model has 20 objects of 60000 vertices; a face list counts its faces
// in 16 bits, so each object holds 65535 faces (a 240 x 250 grid: one triangle of
// every cell, then second triangles up to the limit).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ChunkBuilder.h"
#include "HandModel.h"
#include "Message.h"
#include "QuadraticNormals.h"

namespace {

// Message handler that drops its text, so a failed load shows up only as the benchmark's error.
void Discard(const std::string&, const std::string&) {}

// Vertices and coords run in parallel, one pair per vertex. Faces hold 16-bit indices into them,
// so a grid must stay within 65536 vertices.
struct Grid {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<std::array<float, 2>> coords;
};

// A bent sheet of columns x rows vertices (a tube when wrapped), with at most
// maxFaces faces.
Grid MakeGrid(int columns, int rows, size_t maxFaces, float radius, float offset) {
    Grid grid;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Divides by columns, not columns - 1: the last column stops one step short of the
            // full turn and does not repeat the first.
            const float angle = 6.2831853f * c / columns;
            grid.vertices.push_back(
                {offset + radius * std::cos(angle), radius * std::sin(angle), 0.05f * r});
            grid.coords.push_back({float(c) / columns, float(r) / rows});
        }
    }
    // The column wraps, which closes the tube without extra vertices: with 240 columns, at(240, 3)
    // is 720, the same vertex as at(0, 3).
    auto at = [&](int c, int r) { return static_cast<uint16_t>(r * columns + c % columns); };
    // Second triangles wait here so that the cut to maxFaces takes them first. For 240 x 250 there
    // are 249 * 240 = 59760 cells: all their first triangles stay, with 5775 second ones, and
    // every vertex still belongs to a face.
    std::vector<std::array<uint16_t, 3>> second;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            grid.faces.push_back({at(c, r), at(c + 1, r), at(c + 1, r + 1)});
            second.push_back({at(c, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    }
    for (const auto& f : second) grid.faces.push_back(f);
    if (grid.faces.size() > maxFaces) grid.faces.resize(maxFaces);
    return grid;
}

// Serialises 20 copies of the same grid, shifted by 0.5 along x. Every fourth object, starting
// with the first, names the second material; the other 15 name the one with a bitmap.
chunks::Bytes MakeModelFile(int columns, int rows, size_t maxFaces) {
    using namespace chunks;
    std::vector<Chunk> editor = {Material("Peau", "skin.bmp"), Material("Ongle")};
    for (int k = 0; k < 20; ++k) {
        const Grid grid = MakeGrid(columns, rows, maxFaces, 0.3f, 0.5f * k);
        editor.push_back(Object("Objet" + std::to_string(k),
                                {VertexList(grid.vertices), MapCoords(grid.coords),
                                 FaceList(grid.faces, {FaceMaterial(k % 4 ? "Peau" : "Ongle")})}));
    }
    return Primary({Version(3), Editor(editor)}).Serialise();
}

// Built on the first call and kept until the program ends, so the reference stays valid. The
// benchmarks call it before their timed loop, which keeps the building out of the figures.
const chunks::Bytes& HandFile() {
    static const chunks::Bytes bytes = MakeModelFile(16, 20, 65535);  // 320 vertices, 608 faces
    return bytes;
}

const chunks::Bytes& LargeFile() {
    static const chunks::Bytes bytes = MakeModelFile(240, 250, 65535);
    return bytes;
}

// Sums the counts over the objects of one model, not over the iterations. Passing 0 for bytes
// leaves out the throughput, for benchmarks that read no file.
void SetSizes(benchmark::State& state, const HandModel& model, size_t bytes) {
    size_t vertices = 0, faces = 0;
    for (const ModelObject& object : model.objects) {
        vertices += object.vertexCount;
        faces += object.faceCount;
    }
    state.counters["objects"] = double(model.objectCount);
    state.counters["vertices"] = double(vertices);
    state.counters["faces"] = double(faces);
    if (bytes > 0) state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void LoadFromMemory(benchmark::State& state, const chunks::Bytes& bytes) {
    platform::SetMessageBoxHandler(&Discard);
    HandModel last;
    for (auto _ : state) {
        HandModel model;
        if (!LoadModelFromMemory(model, bytes.data(), bytes.size(), "bench.3ds")) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(model.objects.data());
        // Kept so that the counts can be read after the loop. A move avoids copying the arrays
        // inside the timed part.
        last = std::move(model);
    }
    SetSizes(state, last, bytes.size());
}

void LoadFromFile(benchmark::State& state, const chunks::Bytes& bytes) {
    platform::SetMessageBoxHandler(&Discard);
    std::string pattern = "/tmp/bench-model-" + std::string(6, 'X');
    // Replaces the six X characters in place, so the folder's name can be taken from pattern only
    // after this call.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        // SkipWithError only marks the run as failed; the return is what prevents writing into a
        // folder that does not exist.
        return;
    }
    const std::string dir = pattern;
    const std::string path = dir + "/hand.3ds";
    // Written once, just before the timed reads, which the system will therefore usually serve
    // from its page cache rather than the disk.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    // Closing flushes the buffered bytes; the loader opens the file by name and could otherwise
    // see it cut short.
    std::fclose(out);
    HandModel last;
    for (auto _ : state) {
        HandModel model;
        if (!LoadModel(model, path.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(model.objects.data());
        last = std::move(model);
    }
    SetSizes(state, last, bytes.size());
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

void BM_LoadHandModelFromMemory(benchmark::State& state) {
    LoadFromMemory(state, HandFile());
}
void BM_LoadHandModelFromFile(benchmark::State& state) {
    LoadFromFile(state, HandFile());
}
void BM_LoadLargeModelFromMemory(benchmark::State& state) {
    LoadFromMemory(state, LargeFile());
}
void BM_LoadLargeModelFromFile(benchmark::State& state) {
    LoadFromFile(state, LargeFile());
}

HandModel Loaded(const chunks::Bytes& bytes) {
    platform::SetMessageBoxHandler(&Discard);
    HandModel model;
    LoadModelFromMemory(model, bytes.data(), bytes.size(), "bench.3ds");
    return model;
}

// Times the normals alone: the model is loaded once, and each iteration computes them again on
// that same model.
void LinearNormals(benchmark::State& state, const chunks::Bytes& bytes) {
    HandModel model = Loaded(bytes);
    for (auto _ : state) {
        ComputeVertexNormals(model);
        benchmark::DoNotOptimize(model.objects[0].normals.data());
    }
    SetSizes(state, model, 0);
}

void BM_LinearNormalsHandModel(benchmark::State& state) {
    LinearNormals(state, HandFile());
}
void BM_LinearNormalsLargeModel(benchmark::State& state) {
    LinearNormals(state, LargeFile());
}

// The definition's walk over every face for every vertex, on one object of the
// given size; "large_model_s" extrapolates its time to the whole large model
// (20 x 60000 vertices x 65535 faces) and "hand_model_s" to the hand-sized one.
void BM_QuadraticNormals(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const Grid grid = MakeGrid(columns, rows, 65535, 0.3f, 0.0f);
    ModelObject object;
    // Turns (x, y, z) into (x, z, -y), so the tube's axis goes from z to y. It is a rotation,
    // which keeps the angles between faces.
    for (const auto& v : grid.vertices) object.vertices.push_back({v[0], v[2], -v[1]});
    for (const auto& f : grid.faces) object.faces.push_back({{f[0], f[1], f[2]}});
    // The object is filled by hand here, so its counts must be set to match its arrays.
    object.vertexCount = static_cast<int>(object.vertices.size());
    object.faceCount = static_cast<int>(object.faces.size());
    for (auto _ : state) {
        auto normals = QuadraticVertexNormals(object);
        benchmark::DoNotOptimize(normals.data());
    }
    // Vertex-face pairs visited in one iteration, 320 * 608 = 194560 for the 16 x 20 grid. The
    // products are taken in double because the large model's, about 7.9e10, does not fit in 32
    // bits.
    const double steps = double(object.vertexCount) * object.faceCount;
    const double large = 20.0 * 60000.0 * 65535.0;
    const double hand = 20.0 * 320.0 * 608.0;
    state.counters["vertices"] = object.vertexCount;
    state.counters["faces"] = object.faceCount;
    // kIsRate divides by the elapsed time and kInvert turns the result over, giving seconds per
    // pair.
    state.counters["per_step"] =
        benchmark::Counter(double(state.iterations()) * steps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The value is how many large models' worth of pairs was done, so its inverted rate is seconds
    // per model. One 16 x 20 iteration is 1/404204 of it: at 1 ms each, the estimate is about 404
    // s.
    state.counters["large_model_s"] =
        benchmark::Counter(double(state.iterations()) * steps / large,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The hand-sized model has 3891200 pairs, so this is 20 times the duration of one 16 x 20
    // iteration.
    state.counters["hand_model_s"] =
        benchmark::Counter(double(state.iterations()) * steps / hand,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LoadHandModelFromMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHandModelFromFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLargeModelFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLargeModelFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearNormalsHandModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearNormalsLargeModel)->Unit(benchmark::kMillisecond);
// Columns and rows. The grids have 608, 3920 and 15840 faces, all below the 65535 limit, so none
// is cut. A per_step that stays level across the three sizes supports the extrapolation.
BENCHMARK(BM_QuadraticNormals)
    ->Args({16, 20})
    ->Args({40, 50})
    ->Args({80, 100})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
