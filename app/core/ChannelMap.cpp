/*
 * Maps display channels to slots by a fixed offset per range; the 1-based lookup checks its
 * bounds, then uses the same map.
 */
#include "ChannelMap.h"

int32_t ChannelToSlot(uint32_t displayChannel) {
    const int32_t channel = static_cast<int32_t>(displayChannel);
    if (channel >= 0 && channel <= 5) return channel + 2;
    if (channel >= 6 && channel <= 10) return channel + 4;
    if (channel >= 11 && channel <= 16) return channel + 7;
    if (channel >= 17 && channel <= 22) return channel + 9;
    // Follows the slots 10..14 of channels 6..10.
    if (channel == 23) return 15;
    return channel;
}

int SlotOfChannelNumber(int channelNumber) {
    // Without this check, 25 would pass through the map unchanged as slot 24.
    if (channelNumber < 1 || channelNumber > kDisplayChannelCount) return -1;
    return ChannelToSlot(static_cast<uint32_t>(channelNumber - 1));
}
