// The calibration file: one section "Articulation <i>" per joint of the table, with the
// keys "Mame", "AN", "Min", "Max", "Range" and "Angle_Max", merged into the chosen file
// so that everything else the file holds stays in place.
#pragma once

#include <cstdint>
#include <string>

#include "JointCalibration.h"

struct CalibrationFileResult {
    bool ok = true;
    std::string message;  // French, for the operator's message box; empty on success
};

// The largest calibration file the commands read. A real one is about 1.3 KB and one that
// many saves merged into holds a few hundred; a larger file is no calibration, and reading
// it would only take the memory and the time of the program.
inline constexpr uint64_t kCalibrationFileSizeLimit = 1024 * 1024;

// "Articulation %u" of the joint's index.
std::string CalibrationSectionName(int joint);

// Reads the 15 records from the file at path, opened for reading only. The table is
// changed only when the file was opened and read whole; a missing file is an error and is
// never created; anything but a regular file of at most kCalibrationFileSizeLimit bytes
// is refused without being read.
CalibrationFileResult LoadCalibration(const std::string& path,
                                      JointCalibration (&table)[kJointCount]);

// Merges the 15 records into the file at path, created when missing. The file is
// rewritten (through a temporary file renamed over it) only when a value differs from
// what it holds, compared without regard to letter case; on any failure the previous
// file stays as it was and no empty file is left behind. A symbolic link stays and the
// file it names is written (created when missing).
CalibrationFileResult SaveCalibration(const std::string& path,
                                      const JointCalibration (&table)[kJointCount]);
