/*
 * Drives the recorder's start, step and stop functions on plain variables, then checks the log
 * text and the log file made from the same kind of sample buffer. A recording test normally sets
 * the slider, calls Go and feeds values through Tick, then reads the flag, the count and the
 * samples; without Go the fixture stays idle. The log tests fill a buffer by hand or by recording
 * and compare exact bytes. The save tests work in a temporary folder of their own and check what
 * happens to an earlier file when saving fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ChannelMap.h"
#include "Files.h"
#include "Recorder.h"

namespace {

// 400 kB: kept off the stack, zeroed.
struct BufferHolder {
    SampleBuffer values{};
};
// The caller's holder owns the buffer, so the returned reference is valid only while that holder
// lives and is not refilled. A buffer already in the holder is freed.
SampleBuffer& NewBuffer(std::unique_ptr<BufferHolder>& holder) {
    holder = std::make_unique<BufferHolder>();
    return holder->values;
}

// The recorder's members as the main window holds them, driven tick by tick.
struct RecorderFixture {
    // 1 while recording, 0 when idle.
    uint8_t recording = 0;
    int32_t sampleCount = 0;
    // Must stay declared before samples: members are initialised in declaration order, and samples
    // takes its address from this holder.
    std::unique_ptr<BufferHolder> holder = std::make_unique<BufferHolder>();
    SampleBuffer* samples = &holder->values;
    // Gives a length of 390 samples, since 25000 / 64 is 390.625 and the fraction is dropped.
    // Tests that leave the slider alone rely on this number.
    int32_t slider = 25000;

    void Go() { StartRecording(recording, sampleCount); }
    // The slider is passed anew at each tick, so a test that changes it in mid-recording changes
    // the length from the next tick on.
    void Tick(uint32_t value) { RecorderStep(recording, sampleCount, *samples, value, slider); }
    // Ticks until the recording stops or limit ticks ran; returns the ticks run.
    int TickWhileRecording(uint32_t value, int limit) {
        int ticks = 0;
        // The flag is tested before the tick, so an idle recorder runs none and the result is 0.
        // The limit turns a recording that fails to stop into a failed check instead of an endless
        // loop.
        while (recording == 1 && ticks < limit) {
            Tick(value);
            ++ticks;
        }
        return ticks;
    }
};

TEST(Recorder, RecordLengthIsTheSliderPositionOver64) {
    // The pairs 63/64 and 0/-64 sit on the edges of the division: 63 still gives 0, 64 gives 1,
    // and 50000 / 64 = 781.25 gives 781.
    struct Case {
        int32_t position;
        int32_t length;
    } cases[] = {{25000, 390}, {10000, 156}, {50000, 781}, {63, 0}, {64, 1}, {-64, -1}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(RecordLengthOf(c.position), c.length) << c.position;
        RecorderFixture r;
        r.slider = c.position;
        // A length of 0 or less is never met once a sample is stored, so such a recording would
        // run on to the tick limit. Only the conversion is checked for these cases.
        if (c.length <= 0) continue;
        r.Go();
        const int ticks = r.TickWhileRecording(500, 2000);
        EXPECT_EQ(r.sampleCount, c.length) << c.position;
        // The value 500 stores one sample per tick, so equal numbers show that the recording ends
        // in the very tick that stores the last sample, not one later.
        EXPECT_EQ(ticks, c.length) << c.position;
    }
}

TEST(Recorder, StoresEachNonZeroValueInOrderAndStopsOnLength) {
    RecorderFixture r;
    r.slider = 64 * 5;
    r.Go();
    // Nine ticks with three zeros among them. The fifth non-zero value, 1022, fills the length of
    // 320 / 64 = 5, so 77 meets an idle recorder. The 1 shows that the smallest non-zero value is
    // stored too.
    const uint32_t values[] = {523, 0, 530, 0, 0, 541, 1, 1022, 77};
    for (uint32_t v : values) r.Tick(v);
    EXPECT_EQ(r.recording, 0);
    EXPECT_EQ(r.sampleCount, 5);
    const int32_t expected[] = {523, 530, 541, 1, 1022};
    for (int i = 0; i < 5; ++i) EXPECT_EQ((*r.samples)[i], expected[i]) << i;
    EXPECT_EQ((*r.samples)[5], 0) << "77 arrived after the recording ended";
}

TEST(Recorder, ZeroValuesStoreNothing) {
    RecorderFixture r;
    r.Go();
    // 1000 ticks are well past the length of 390, so a recorder that counted ticks instead of
    // stored samples would have stopped.
    for (int i = 0; i < 1000; ++i) r.Tick(0);
    EXPECT_EQ(r.sampleCount, 0);
    EXPECT_EQ(r.recording, 1) << "390 is not reached by ticks without a value";
}

TEST(Recorder, FullBufferStopsOnTheTickAfterTheLastSample) {
    RecorderFixture r;
    r.slider = 63;  // length 0: only a tick storing nothing at count 0 would stop it
    r.Go();
    // The values run from 100 to 999 and are never 0, so each tick stores one. The first tick
    // already takes the count to 1, past the length of 0, which leaves the full buffer as the only
    // end.
    for (int i = 0; i < kSampleCapacity; ++i) r.Tick(100 + i % 900);
    EXPECT_EQ(r.sampleCount, kSampleCapacity);
    EXPECT_EQ(r.recording, 1) << "still recording right after the 100000th sample";
    r.Tick(999);
    EXPECT_EQ(r.recording, 0);
    EXPECT_EQ(r.sampleCount, kSampleCapacity);
    // 99999 % 900 is 99, so the last sample is 199. Had the extra tick overwritten it, 999 would
    // stand here.
    EXPECT_EQ((*r.samples)[kSampleCapacity - 1], 100 + (kSampleCapacity - 1) % 900);
    r.Tick(999);
    EXPECT_EQ(r.sampleCount, kSampleCapacity);
}

TEST(Recorder, SliderBelow64StopsOnlyAtACountOfZero) {
    RecorderFixture stopped;
    stopped.slider = 10;
    stopped.Go();
    stopped.Tick(0);
    EXPECT_EQ(stopped.recording, 0) << "first tick stores nothing: count 0 equals length 0";

    // Same slider as above, but the first tick stores a value, so the count is 1 when it is
    // compared with the length of 0. The later zero ticks cannot bring it back to 0.
    RecorderFixture going;
    going.slider = 10;
    going.Go();
    going.Tick(400);
    going.Tick(0);
    going.Tick(0);
    going.Tick(401);
    EXPECT_EQ(going.recording, 1) << "the count passed 0: only a full buffer ends it";
    EXPECT_EQ(going.sampleCount, 2);
}

// Go is not called here: a non-zero value meets an idle recorder whose count of 0 already equals
// its length of 0. Neither the count nor the flag may change.
TEST(Recorder, LengthTestRunsEvenWhenIdle) {
    RecorderFixture r;
    r.recording = 0;
    r.sampleCount = 0;
    r.slider = 0;
    r.Tick(500);
    EXPECT_EQ(r.sampleCount, 0) << "idle recorder stores nothing";
    EXPECT_EQ(r.recording, 0);
}

TEST(Recorder, SliderMoveStopsAndKeepsTheSamples) {
    RecorderFixture r;
    r.Go();
    // 50 samples stay below the length of 390, so only the slider move can end this recording. The
    // last value is 300 + 49 = 349.
    for (int i = 0; i < 50; ++i) r.Tick(300 + i);
    StopOnSliderMove(r.recording);
    EXPECT_EQ(r.recording, 0);
    r.Tick(999);
    EXPECT_EQ(r.sampleCount, 50);
    EXPECT_EQ((*r.samples)[49], 349);
    // A second move while idle must leave the flag at 0, not toggle it.
    StopOnSliderMove(r.recording);
    EXPECT_EQ(r.recording, 0);
}

TEST(Recorder, SliderMovedBelowTheCountLetsTheRecordingRunToTheBuffer) {
    // The stop test is an equality: a length already passed never stops the recording.
    RecorderFixture r;
    r.Go();
    for (int i = 0; i < 100; ++i) r.Tick(500);
    // Only the position changes; StopOnSliderMove is not called, so the recording goes on. The new
    // length is 20 while the count is already 100, and the next 100 ticks all store.
    r.slider = 64 * 20;
    for (int i = 0; i < 100; ++i) r.Tick(500);
    EXPECT_EQ(r.recording, 1);
    EXPECT_EQ(r.sampleCount, 200);
}

TEST(Recorder, GoDuringARecordingRestartsFromZeroOverwriting) {
    RecorderFixture r;
    r.Go();
    for (int i = 0; i < 10; ++i) r.Tick(100 + i);
    r.Go();
    EXPECT_EQ(r.sampleCount, 0);
    EXPECT_EQ(r.recording, 1);
    r.Tick(900);
    r.Tick(901);
    EXPECT_EQ(r.sampleCount, 2);
    EXPECT_EQ((*r.samples)[0], 900);
    EXPECT_EQ((*r.samples)[1], 901);
    // The first recording left 100, 101, 102 and so on. Two new samples replace the first two, and
    // the third keeps its old value, so readers must go by the count and not by the buffer's
    // contents.
    EXPECT_EQ((*r.samples)[2], 102) << "the buffer is not cleared";
}

TEST(Recorder, ChannelChangeDuringARecordingGoesOnWithTheNewSlot) {
    RecorderFixture r;
    uint32_t anExt[kSlotCount] = {};
    anExt[ChannelToSlot(0)] = 111;
    anExt[ChannelToSlot(23)] = 222;
    int slot = ChannelToSlot(0);
    r.Go();
    // The slot is looked up again for each tick, so the change below takes effect at the next
    // sample without touching the count or the flag.
    for (int i = 0; i < 3; ++i) r.Tick(RecordedValue(anExt, slot));
    slot = ChannelToSlot(23);
    for (int i = 0; i < 3; ++i) r.Tick(RecordedValue(anExt, slot));
    EXPECT_EQ(r.recording, 1);
    ASSERT_EQ(r.sampleCount, 6);
    const int32_t expected[] = {111, 111, 111, 222, 222, 222};
    for (int i = 0; i < 6; ++i) EXPECT_EQ((*r.samples)[i], expected[i]) << i;
}

TEST(Recorder, SlotOutsideTheLinkReadsNothing) {
    uint32_t anExt[kSlotCount];
    // All slots hold at least 100, so a result of 0 can only mean that no slot was read.
    for (int s = 0; s < kSlotCount; ++s) anExt[s] = 100 + s;
    EXPECT_EQ(RecordedValue(anExt, 0), 100u);
    EXPECT_EQ(RecordedValue(anExt, 31), 131u);
    EXPECT_EQ(RecordedValue(anExt, -1), 0u);
    EXPECT_EQ(RecordedValue(anExt, 32), 0u);
    // The -1 becomes the largest uint32_t, a channel that does not exist. The slot it maps to must
    // be one that RecordedValue refuses.
    EXPECT_EQ(RecordedValue(anExt, ChannelToSlot(static_cast<uint32_t>(-1))), 0u);
}

TEST(RecorderLog, WritesEverySampleWithCrLf) {
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer* samples = &NewBuffer(holder);
    (*samples)[0] = 523;
    (*samples)[1] = 530;
    (*samples)[2] = 541;
    (*samples)[3] = 999;
    // Line numbers start at 1 while the buffer starts at 0. The fourth value, 999, lies past the
    // count and must not appear.
    EXPECT_EQ(FormatLog(*samples, 3), "1;523\r\n2;530\r\n3;541\r\n");
    EXPECT_EQ(FormatLog(*samples, 1), "1;523\r\n");
    EXPECT_EQ(FormatLog(*samples, 0), "");
    (*samples)[0] = -7;
    EXPECT_EQ(FormatLog(*samples, 1), "1;-7\r\n") << "samples are written signed";
}

TEST(RecorderLog, ARecordingOf390Gives390NumberedLines) {
    RecorderFixture r;
    r.Go();
    // One tick in three passes 0 and stores nothing, so 390 samples take 585 ticks. The first
    // values passed are 0, 202, 203, 0, because tick has already been incremented when the value
    // is computed.
    int tick = 0;
    while (r.recording == 1) r.Tick(tick++ % 3 == 0 ? 0 : 200 + tick % 800);
    ASSERT_EQ(r.sampleCount, 390);
    const std::string log = FormatLog(*r.samples, r.sampleCount);
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass moves start just past a CR LF, so after the last one it equals the log's size only
    // if no unfinished line follows.
    for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(log.substr(start, end - start));
    EXPECT_EQ(start, log.size()) << "every line ends with CR LF";
    ASSERT_EQ(lines.size(), 390u);
    for (int i = 0; i < 390; ++i)
        EXPECT_EQ(lines[i], std::to_string(i + 1) + ";" + std::to_string((*r.samples)[i]));
}

TEST(RecorderLog, CountOutsideTheBufferIsCut) {
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer* samples = &NewBuffer(holder);
    // Filling the whole buffer makes the last line predictable: number 100000, value 1, ten bytes
    // with its CR LF.
    for (int i = 0; i < kSampleCapacity; ++i) (*samples)[i] = 1;
    EXPECT_EQ(FormatLog(*samples, -5), "");
    const std::string full = FormatLog(*samples, kSampleCapacity + 10);
    EXPECT_EQ(full, FormatLog(*samples, kSampleCapacity));
    EXPECT_EQ(full.compare(full.size() - 10, 10, "100000;1\r\n"), 0);
}

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened reads as no bytes,
// without an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp replaces the six trailing letters.
        std::string pattern = (std::filesystem::temp_directory_path() / "chirolab-log-").string() +
                              std::string(6, 'X');
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // Gives back write permission first, since a test that made the folder read-only may have
        // ended early and its entries could not be removed otherwise.
        chmod(path.c_str(), 0700);
        std::filesystem::remove_all(path);
    }
};

TEST(RecorderSaveLog, WritesTheExactBytesAndReplacesAnOldFile) {
    TempFolder dir;
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer& samples = NewBuffer(holder);
    samples[0] = 523;
    samples[1] = 530;
    samples[2] = 541;
    const std::string path = dir.path + "/log.csv";
    { std::ofstream(path) << "an older and much longer content that must go away\n"; }
    // The new log is 21 bytes, shorter than the old text, so writing over it without cutting the
    // file would leave a tail for the next check to find.
    EXPECT_EQ(SaveLog(path, samples, 3), "");
    EXPECT_EQ(ReadFile(path), "1;523\r\n2;530\r\n3;541\r\n");
    // No temporary file is left beside it.
    int entries = 0;
    // The iterator skips the dot entries and no path it gives is empty, so this counts whatever is
    // in the folder.
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        entries += !e.path().empty();
    EXPECT_EQ(entries, 1);
}

TEST(RecorderSaveLog, AnEmptyRecordingStillCreatesTheFile) {
    TempFolder dir;
    std::unique_ptr<BufferHolder> holder;
    const std::string path = dir.path + "/empty.csv";
    // The holder lives in the test, which keeps the buffer alive while SaveLog reads it.
    EXPECT_EQ(SaveLog(path, NewBuffer(holder), 0), "");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(RecorderSaveLog, AFileThatCannotBeCreatedIsReportedInFrench) {
    TempFolder dir;
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer& samples = NewBuffer(holder);
    samples[0] = 1;
    // The parent folders do not exist, so the file cannot be created. The message must quote this
    // path in full.
    const std::string missing = dir.path + "/no/such/folder/log.csv";
    const std::string message = SaveLog(missing, samples, 1);
    EXPECT_NE(message.find("Le journal n'a pas pu être enregistré dans « " + missing + " »"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Aucun fichier n'a été créé."), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(RecorderSaveLog, APreviousFileHeldByAnotherCommandStaysWhole) {
    TempFolder dir;
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer& samples = NewBuffer(holder);
    samples[0] = 7;
    const std::string path = dir.path + "/held.csv";
    { std::ofstream(path) << "1;100\r\n"; }
    platform::ExclusiveFile held;
    // An assertion rather than an expectation: without the hold, SaveLog would have no reason to
    // fail and the checks below would mean nothing.
    ASSERT_TRUE(held.Open(path, platform::OpenMode::kExisting).ok());
    const std::string message = SaveLog(path, samples, 1);
    held.Close();
    EXPECT_NE(message.find("Le journal n'a pas pu être enregistré"), std::string::npos) << message;
    EXPECT_NE(message.find("Le fichier précédent n'a pas été modifié."), std::string::npos)
        << message;
    EXPECT_EQ(ReadFile(path), "1;100\r\n");
}

TEST(RecorderSaveLog, APreviousFileStaysWholeWhenTheFolderRefusesWriting) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempFolder dir;
    std::unique_ptr<BufferHolder> holder;
    SampleBuffer& samples = NewBuffer(holder);
    samples[0] = 7;
    const std::string path = dir.path + "/kept.csv";
    { std::ofstream(path) << "1;100\r\n2;200\r\n"; }
    // Mode 0500 lets the folder be listed and entered but refuses new, renamed or removed entries.
    // The old file itself stays writable, so the refusal comes from the folder alone.
    ASSERT_EQ(chmod(dir.path.c_str(), 0500), 0);
    const std::string message = SaveLog(path, samples, 1);
    chmod(dir.path.c_str(), 0700);
    EXPECT_NE(message.find("Le fichier précédent n'a pas été modifié."), std::string::npos)
        << message;
    EXPECT_EQ(ReadFile(path), "1;100\r\n2;200\r\n");
}

}  // namespace
