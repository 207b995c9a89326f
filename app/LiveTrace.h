// Opt-in timing trace of the live feed, read by the measuring tool of bench/live.
// CHIROLAB_TRACE=<file> in the environment switches it on (read at the first hand-over);
// without it every call is one test of a pointer.
#pragma once

#include <cstdint>

#include "ChannelMap.h"
#include "JointCalibration.h"

namespace live_trace {

// True when the trace file was opened at start.
bool Enabled();

// One line per hand-over of the joint angles to the viewer, written right after SetAxe
// returned: "setaxe <µs spent in SetAxe>", then "axe <µs CLOCK_MONOTONIC>
// <wire channel>:<value>..." for every joint whose channel brought a fresh sample in this
// tick (the samples these angles come from). callStart is the stamp taken by CallStart
// right before SetAxe.
void AnglesHandedOver(long long callStart, const JointCalibration (&table)[kJointCount],
                      const uint32_t (&anExt)[kSlotCount]);

// The stamp before SetAxe: 0 without a trace.
long long CallStart();

}  // namespace live_trace
