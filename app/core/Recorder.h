// The sample recorder of the main window: one display channel captured into a fixed
// buffer, at most one sample per acquisition tick, and the log export of that buffer.
//
// The state is the main window's own members; these functions work on them by
// reference so that the window keeps the buffer inside itself and the rules can be
// driven tick by tick without a window.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kSampleCapacity = 100000;

// Sample k (1-based) is held at index k - 1.
using SampleBuffer = int32_t[kSampleCapacity];

// The slider position stands for the record length in samples: position / 64.
inline constexpr int32_t RecordLengthOf(int32_t sliderPosition) {
    return sliderPosition / 64;
}

// "Go": the count restarts from 0 and the recorder records. The buffer keeps its old
// values; new samples overwrite them from the start.
void StartRecording(uint8_t& recording, int32_t& sampleCount);

// The value the recorder sees this tick: AN_ext at slot, or 0 (nothing to store) for a
// slot outside the 32 of the link.
uint32_t RecordedValue(const uint32_t* anExt, int slot);

// The recorder's share of one acquisition tick, in this order: a full buffer stops the
// recording; a non-zero value is stored as the next sample while recording; a count
// equal to the record length of the slider stops the recording (tested at every tick,
// recording or not).
void RecorderStep(uint8_t& recording, int32_t& sampleCount, SampleBuffer& samples, uint32_t value,
                  int32_t sliderPosition);

// Moving the slider ends a recording; the samples stored so far stay.
void StopOnSliderMove(uint8_t& recording);

// The log: for every recorded sample i = 1..count, the line "i;value" ended by CR LF.
// A count outside 0..kSampleCapacity is cut to that range.
std::string FormatLog(const SampleBuffer& samples, int32_t sampleCount);

// Writes the log to path through a temporary file of the same folder renamed over it, so
// a failure leaves a previous file whole; a symbolic link stays and the file it names is
// written (created when missing). An empty recording still makes an empty file.
// Returns an empty text on success, else the French message for the operator.
std::string SaveLog(const std::string& path, const SampleBuffer& samples, int32_t sampleCount);
