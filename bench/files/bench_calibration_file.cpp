// Figures for the calibration file: the store's parser and written form over a real
// calibration file and over megabyte lines, and the whole save (unchanged and changed)
// and open through the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "CalibrationFile.h"
#include "ProfileFile.h"

namespace {

// Fills each joint with values that follow from its index, so runs are repeatable. The seed shifts
// only min, and with it dynamic: joint 0 gets min 100, max 900, dynamic 800 with seed 0, but 101,
// 900 and 799 with seed 1. Two seeds therefore give tables that differ in every joint.
void FillTable(JointCalibration (&table)[kJointCount], int seed) {
    for (int i = 0; i < kJointCount; ++i) {
        table[i].name = JointNames[i];
        table[i].an = static_cast<int8_t>(i + 1);
        table[i].min = static_cast<uint32_t>(100 + i + seed);
        table[i].max = static_cast<uint32_t>(900 + i);
        table[i].dynamic = static_cast<int32_t>(table[i].max - table[i].min);
        table[i].angleMax = 90;
    }
}

// Builds the parser's input in memory through the store itself, one section per joint with six
// keys, so the parsing figure needs no disk.
std::string CalibrationText() {
    CProfileFile store(4);
    store.LoadFromText("");
    JointCalibration table[kJointCount];
    FillTable(table, 0);
    for (int i = 0; i < kJointCount; ++i) {
        const std::string section = CalibrationSectionName(i);
        store.SetValue(section, "Mame", table[i].name);
        store.SetValue(section, "AN", std::to_string(table[i].an));
        store.SetValue(section, "Min", std::to_string(table[i].min));
        store.SetValue(section, "Max", std::to_string(table[i].max));
        store.SetValue(section, "Range", std::to_string(table[i].dynamic));
        store.SetValue(section, "Angle_Max", std::to_string(table[i].angleMax));
    }
    return store.WrittenText();
}

// A temporary directory that lives as long as one benchmark function; its destructor runs after
// the timed loop, so the removal is not measured.
struct Folder {
    Folder() {
        // mkdtemp replaces the six trailing letters.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "chirolab-bench-").string() +
            std::string(6, 'X');
        // mkdtemp writes the final name into pattern's own buffer, so path must copy it before
        // pattern goes out of scope.
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

void ParseCalibration(benchmark::State& state) {
    const std::string text = CalibrationText();
    for (auto _ : state) {
        CProfileFile store(4);
        store.LoadFromText(text);
        // The lookup is timed along with the construction and the parse, and its result is kept
        // from being optimised away.
        benchmark::DoNotOptimize(store.GetValue("Articulation 14", "Min", ""));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseCalibration);

void ParseAndWriteMegabyteLines(benchmark::State& state) {
    std::string text;
    // Each of the four sections holds one value of 1048576 characters, about 4 MB of text in all.
    for (int i = 0; i < 4; ++i)
        text += "[s" + std::to_string(i) + "]\nk=" + std::string(1 << 20, 'v') + "\n";
    for (auto _ : state) {
        CProfileFile store(4);
        store.LoadFromText(text);
        benchmark::DoNotOptimize(store.WrittenText());
    }
    // The rate counts the input once, though each pass both parses it and writes it out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseAndWriteMegabyteLines)->Unit(benchmark::kMillisecond);

void SaveUnchanged(benchmark::State& state) {
    Folder folder;
    const std::string path = folder.path + "/calib.cal";
    JointCalibration table[kJointCount];
    FillTable(table, 0);
    // This untimed save creates the file, so every timed one finds the same table already on disk.
    SaveCalibration(path, table);
    for (auto _ : state) benchmark::DoNotOptimize(SaveCalibration(path, table).ok);
}
BENCHMARK(SaveUnchanged)->Unit(benchmark::kMicrosecond);

// Every save changes a value, so the file is rewritten, flushed and renamed each time.
void SaveChanged(benchmark::State& state) {
    Folder folder;
    const std::string path = folder.path + "/calib.cal";
    JointCalibration tables[2][kJointCount];
    FillTable(tables[0], 0);
    FillTable(tables[1], 1);
    int which = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveCalibration(path, tables[which]).ok);
        // Alternates 0, 1, 0, so each save differs from the one before it.
        which ^= 1;
    }
}
BENCHMARK(SaveChanged)->Unit(benchmark::kMicrosecond);

void Open(benchmark::State& state) {
    Folder folder;
    const std::string path = folder.path + "/calib.cal";
    JointCalibration table[kJointCount];
    FillTable(table, 0);
    // Puts the file in place before timing starts; the loop then only reads it.
    SaveCalibration(path, table);
    for (auto _ : state) benchmark::DoNotOptimize(LoadCalibration(path, table).ok);
}
BENCHMARK(Open)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
