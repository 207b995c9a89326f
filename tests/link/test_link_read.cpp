// One read of the link against a stand-in port: the receive buffer's limit, what
// stays queued, and ports whose status or data cannot be had.
#include <gtest/gtest.h>

#include <algorithm>

#include "FrameBytes.h"
#include "LinkRead.h"

using namespace linktest;
using tactilink::kReceiveBufferSize;
using tactilink::ReadAndDecode;
using tactilink::SlotValues;
using tactilink::StreamState;

namespace {

// A port with `data` queued; each read takes from the front.
class FakeQueue : public tactilink::ByteQueue {
public:
    explicit FakeQueue(Bytes data) : data_(std::move(data)) {}
    long Queued() override { return failStatus ? -1 : static_cast<long>(data_.size() - at_); }
    long Read(uint8_t* buffer, size_t maxBytes) override {
        asked.push_back(maxBytes);
        if (failRead) return -1;
        const size_t n = std::min({maxBytes, data_.size() - at_, shortRead});
        std::copy_n(data_.begin() + static_cast<long>(at_), n, buffer);
        at_ += n;
        return static_cast<long>(n);
    }
    size_t Remaining() const { return data_.size() - at_; }

    bool failStatus = false;
    bool failRead = false;
    size_t shortRead = SIZE_MAX;
    std::vector<size_t> asked;

private:
    Bytes data_;
    size_t at_ = 0;
};

// Frames of channel 3 carrying 1, 2, 3, ... until `size` bytes.
Bytes CountingStream(size_t size) {
    Bytes s;
    for (uint32_t v = 1; s.size() < size; v = v % 1000 + 1) s = Concat({s, Frame(3, v)});
    s.resize(size);
    return s;
}

TEST(LinkRead, MoreThanTheBufferIsReadInTurnsAndDecodedAsOneStream) {
    // 25002 bytes = 4167 frames; frame k (from 0) ends at byte 6k + 6.
    FakeQueue queue(CountingStream(25002));
    StreamState state;
    SlotValues raw = {}, published = {};
    const int32_t expected[] = {10000, 10000, 5002, 0};
    // Frame k carries k % 1000 + 1; the last ones to end in each read are frames
    // 1665, 3332 and 4166, and the first two reads end inside the next frame.
    const uint32_t lastValue[] = {666, 333, 167, 0};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ReadAndDecode(&queue, state, raw, published), expected[r]);
        EXPECT_EQ(published[2], lastValue[r]);
    }
    EXPECT_EQ(queue.asked, (std::vector<size_t>{kReceiveBufferSize, kReceiveBufferSize, 5002}));
    EXPECT_EQ(queue.Remaining(), 0u);
}

TEST(LinkRead, PortsThatCannotBeReadDeliverNothing) {
    struct Case {
        const char* name;
        bool failStatus, failRead, nullQueue;
    };
    const Case cases[] = {
        {"status unavailable", true, false, false},
        {"read fails", false, true, false},
        {"no port", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeQueue queue(CountingStream(600));
        queue.failStatus = c.failStatus;
        queue.failRead = c.failRead;
        StreamState state;
        SlotValues raw = {}, published = {};
        raw[2] = 600;
        published[2] = 600;
        published[20] = 9;
        EXPECT_EQ(ReadAndDecode(c.nullQueue ? nullptr : &queue, state, raw, published), 0);
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(raw[k], 0u);
            EXPECT_EQ(published[k], 0u);
        }
        EXPECT_EQ(queue.Remaining(), 600u);
    }
}

TEST(LinkRead, ShortReadDecodesWhatCame) {
    FakeQueue queue(Concat({Frame(3, 600), Frame(4, 700)}));
    queue.shortRead = 7;  // the driver hands over less than it reported
    StreamState state;
    SlotValues raw = {}, published = {};
    EXPECT_EQ(ReadAndDecode(&queue, state, raw, published), 7);
    EXPECT_EQ(published[2], 600u);
    queue.shortRead = SIZE_MAX;
    EXPECT_EQ(ReadAndDecode(&queue, state, raw, published), 5);
    EXPECT_EQ(published[2], 0u);
    EXPECT_EQ(published[3], 700u);
}

}  // namespace
