/*
 * Captures one channel value per tick into a caller-owned buffer and exports it as text. The
 * recording flag and the count are the only state: StartRecording resets them, RecorderStep
 * advances them, and the log functions read the first count samples.
 */
#include "Recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "ChannelMap.h"
#include "Files.h"

void StartRecording(uint8_t& recording, int32_t& sampleCount) {
    sampleCount = 0;
    recording = 1;
}

uint32_t RecordedValue(const uint32_t* anExt, int slot) {
    if (slot < 0 || slot >= kSlotCount) return 0;
    return anExt[slot];
}

void RecorderStep(uint8_t& recording, int32_t& sampleCount, SampleBuffer& samples, uint32_t value,
                  int32_t sliderPosition) {
    if (sampleCount == kSampleCapacity) recording = 0;
    // The count never passes the capacity: the first rule stops the recording there.
    if (recording == 1 && value != 0 && sampleCount >= 0 && sampleCount < kSampleCapacity) {
        ++sampleCount;
        samples[sampleCount - 1] = static_cast<int32_t>(value);
    }
    // A slider at 640 gives a length of 10, so the tick that stores sample 10 also ends the
    // recording.
    if (sampleCount == RecordLengthOf(sliderPosition)) recording = 0;
}

void StopOnSliderMove(uint8_t& recording) {
    if (recording == 1) recording = 0;
}

std::string FormatLog(const SampleBuffer& samples, int32_t sampleCount) {
    const int32_t count = std::clamp<int32_t>(sampleCount, 0, kSampleCapacity);
    std::string log;
    log.reserve(static_cast<size_t>(count) * 12);
    // The longest line has 6 index digits, a semicolon, 11 value characters and CR LF, 20 in all,
    // so nothing is truncated and n is the stored length.
    char line[32];
    for (int32_t i = 1; i <= count; ++i) {
        const int n = std::snprintf(line, sizeof line, "%d;%d%c%c", i, samples[i - 1], 13, 10);
        log.append(line, static_cast<size_t>(n));
    }
    return log;
}

std::string SaveLog(const std::string& path, const SampleBuffer& samples, int32_t sampleCount) {
    // Looked up before writing, since afterwards a new file could not be told from an old one in
    // the message.
    const bool existed = platform::FileExists(platform::LinkTarget(path));
    platform::FileStatus status;
    try {
        status = platform::ReplaceFile(path, FormatLog(samples, sampleCount));
    } catch (const std::bad_alloc&) {
        // Building the log text can run out of memory too; it then reaches the operator through
        // the same message.
        status = platform::FileStatus::Failure(ENOMEM, "écriture de", path);
    }
    if (status.ok()) return {};
    return "Le journal n'a pas pu être enregistré dans « " + path + " » : " + status.reason +
           (existed ? ".\nLe fichier précédent n'a pas été modifié."
                    : ".\nAucun fichier n'a été créé.");
}
