/*
 * Ties a calibration record to its input channel, both as text and as the slot its sample is read
 * from.
 */
#include "JointCalibration.h"

#include "NumberText.h"

std::string ChannelText(const JointCalibration& record) {
    return FormatUnsigned(record.an);
}

void SetChannelFromText(JointCalibration& record, const std::string& text) {
    record.an = ParseChannelNumber(text);
}

uint32_t FreshSample(const JointCalibration& record, const uint32_t (&anExt)[kSlotCount]) {
    const int slot = SlotOfChannelNumber(record.an);
    // Checked before indexing: an unmapped channel reads as 0, just like a missing sample.
    if (slot < 0 || slot >= kSlotCount) return 0;
    return anExt[slot];
}

void AssignJointNames(JointCalibration (&table)[kJointCount]) {
    for (int i = 0; i < kJointCount; ++i) table[i].name = JointNames[i];
}
