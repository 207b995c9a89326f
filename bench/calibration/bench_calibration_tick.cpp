// What range finding and the joint angles add to one acquisition tick, with every joint
// on a channel and a fresh sample on every slot.
#include <benchmark/benchmark.h>

#include "JointAngles.h"
#include "RangeFinding.h"

namespace {

// Gives each joint its own an value, from 1 to kJointCount, with the same limits throughout, so
// the joints differ only in that value.
void FillTable(JointCalibration (&table)[kJointCount]) {
    for (int i = 0; i < kJointCount; ++i) {
        table[i].an = static_cast<int8_t>(i + 1);
        table[i].angleMax = 90;
        table[i].min = 150;
        table[i].dynamic = 700;
    }
}

void FillSamples(uint32_t (&anExt)[kSlotCount], uint32_t tick) {
    // Values stay within 1 to 1000 and are never 0. Slot 2 at tick 3 gets 1 + (21 + 2) % 1000 =
    // 24, and 31 at the next tick, so each slot changes every time.
    for (int s = 0; s < kSlotCount; ++s)
        anExt[s] = 1u + (tick * 7u + static_cast<uint32_t>(s)) % 1000u;
}

void BM_RangeFindingStep(benchmark::State& state) {
    JointCalibration table[kJointCount];
    FillTable(table);
    uint32_t anExt[kSlotCount];
    int32_t rangeStep = 0;
    uint32_t tick = 0;
    StartRangeFinding(table, rangeStep);
    for (auto _ : state) {
        // Runs inside the timed loop, so the cost of filling the samples is part of the result,
        // here and in BM_ComputeAngles.
        FillSamples(anExt, tick);
        RangeFindingAction action =
            RangeFindingStep(table, anExt, static_cast<int32_t>(tick % 100u), 1, rangeStep);
        // Starts the sequence over once it has run through, so the benchmark keeps measuring
        // active steps however many iterations it runs.
        if (rangeStep >= kRangeStepCount) rangeStep = 0;
        benchmark::DoNotOptimize(action);
        ++tick;
    }
}
BENCHMARK(BM_RangeFindingStep);

void BM_ComputeAngles(benchmark::State& state) {
    JointCalibration table[kJointCount];
    FillTable(table);
    uint32_t anExt[kSlotCount];
    float angles[kJointCount] = {};
    uint32_t tick = 0;
    for (auto _ : state) {
        FillSamples(anExt, tick++);
        ComputeAngles(table, anExt, 1, angles);
        // Keeps the compiler from discarding angles that nothing else reads.
        benchmark::DoNotOptimize(angles);
    }
}
BENCHMARK(BM_ComputeAngles);

}  // namespace

BENCHMARK_MAIN();
