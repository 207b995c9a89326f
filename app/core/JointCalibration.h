// One finger joint's (or the pivot's) calibration and the fixed table of 15 of them
// that the main window keeps; the same index is used by the calibration file, the grid,
// the input configuration and the angle array of the 3D view.
#pragma once

#include <cstdint>
#include <string>

#include "ChannelMap.h"

inline constexpr int kJointCount = 15;
// The last record is the pivot (the little finger's sideways spread).
inline constexpr int kPivotIndex = 14;

// The names given by the input configuration, in table order.
inline constexpr const char* const JointNames[kJointCount] = {
    "Auriculaire1", "Auriculaire2", "Auriculaire3", "Annulaire1", "Annulaire2",
    "Annulaire3",   "Majeur1",      "Majeur2",      "Majeur3",    "Index1",
    "Index2",       "Index3",       "Pouce1",       "Pouce2",     "Pivot 1",
};

class JointCalibration {
public:
    JointCalibration() = default;
    JointCalibration(const JointCalibration&) = default;
    JointCalibration& operator=(const JointCalibration&) = default;
    virtual ~JointCalibration() = default;

    std::string name;
    // 1-based input channel as numbered in the main window (1..24); 0 means none.
    int8_t an = 0;
    // Lowest and highest raw sample of the last range finding, compared unsigned.
    uint32_t min = 0;
    uint32_t max = 0;
    // max - min after range finding.
    int32_t dynamic = 0;
    // Largest bend, degrees.
    int32_t angleMax = 0;
};

// The channel as shown everywhere: widened with its sign, then "%u" (-1 shows as 4294967295).
std::string ChannelText(const JointCalibration& record);

// The channel from typed or stored text: the low 8 bits of atoi, read as signed
// ("300" gives 44, "255" gives -1).
void SetChannelFromText(JointCalibration& record, const std::string& text);

// The record's raw sample of this tick, read from AN_ext at the slot of its channel;
// 0 when no fresh sample arrived, and always 0 for a channel outside 1..24, which
// never reads outside AN_ext.
uint32_t FreshSample(const JointCalibration& record, const uint32_t (&anExt)[kSlotCount]);

// Gives records 0..14 the names of JointNames in order.
void AssignJointNames(JointCalibration (&table)[kJointCount]);
