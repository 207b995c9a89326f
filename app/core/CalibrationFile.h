// The calibration file: one section "Articulation <i>" per joint of the table, with the
// keys "Mame", "AN", "Min", "Max", "Range" and "Angle_Max", merged into the chosen file
// so that everything else the file holds stays in place.
#pragma once

#include <string>

#include "JointCalibration.h"

struct CalibrationFileResult {
    bool ok = true;
    std::string message;  // French, for the operator's message box; empty on success
};

// "Articulation %u" of the joint's index.
std::string CalibrationSectionName(int joint);

// Reads the 15 records from the file at path. The table is changed only when the file
// was opened and read whole; a missing file is an error and is never created.
CalibrationFileResult LoadCalibration(const std::string& path,
                                      JointCalibration (&table)[kJointCount]);

// Merges the 15 records into the file at path, created when missing. The file is
// rewritten (through a temporary file renamed over it) only when a value differs from
// what it holds, compared without regard to letter case; on any failure the previous
// file stays as it was and no empty file is left behind.
CalibrationFileResult SaveCalibration(const std::string& path,
                                      const JointCalibration (&table)[kJointCount]);
