// Helpers for the tests and measurements that run the glove link end to end:
// a temporary folder, the simulated glove as a child process, its log, a reader
// that calls ReadTactilink on a fixed period, and the comparison of what the
// reader saw with what the simulator sent.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace linktest {

using Slots = std::array<uint32_t, 32>;

int64_t MonotonicMicros();

// A port opened with OpenTactilink, closed with platform::CloseSerialPort.
struct PortCloser {
    void operator()(void* port) const;
};
using Port = std::unique_ptr<void, PortCloser>;

// Where the symbolic link at `path` points; empty when there is no link.
std::string ReadLinkTarget(const std::string& path);
bool PathExists(const std::string& path);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// build/bin/glovesim started with the given options; the constructor waits for the
// first line of its standard output, the pseudo-terminal's path.
class Glovesim {
public:
    explicit Glovesim(const std::vector<std::string>& options);
    ~Glovesim();
    Glovesim(const Glovesim&) = delete;
    Glovesim& operator=(const Glovesim&) = delete;

    const std::string& Path() const { return path_; }
    // Everything written to standard output after the first line, up to now.
    std::string LaterOutput();
    bool Running();
    void Signal(int signal);
    // Sends SIGTERM and waits; the exit status (128 + signal when killed).
    int Stop();
    // Waits for the process to end by itself; nullopt if it is still running.
    std::optional<int> WaitExit(double seconds);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<int> status_;
    std::string path_;
};

std::string GlovesimPath();

struct LogEntry {
    int64_t tUs = 0;
    uint64_t offset = 0;  // bytes the terminal had taken once this entry was written
    std::string kind;     // frame, noise, part, reader, noreader, pause, resume, ...
    uint64_t seq = 0;     // frame, noise, part: rank in the simulator's stream
    int channel = 0;
    uint32_t value = 0;
    bool good = false;
    std::vector<uint8_t> bytes;
    std::string argument;  // replug: the new terminal's path
};

std::vector<LogEntry> ReadLog(const std::string& path);
// The entries of a log the simulator is still writing, up to its last complete line.
std::vector<LogEntry> ReadLogSoFar(const std::string& path);
// The log split at each replug: one list of entries per terminal.
std::vector<std::vector<LogEntry>> SplitByTerminal(const std::vector<LogEntry>& log);

struct ReadRecord {
    int64_t startUs = 0;  // just before the call
    int64_t tUs = 0;      // once it returned
    int32_t count = 0;
    Slots an{}, anExt{};
};

// Calls ReadTactilink(handle) every periodSeconds for `seconds`.
std::vector<ReadRecord> ReadEvery(void* handle, double seconds, double periodSeconds = 0.01);
// Calls ReadTactilink(handle) every 10 ms until done(reads so far) holds, checked after each
// read, or until deadlineSeconds have passed (a deadline for a loaded machine, not a
// measure: the caller checks what the reads and the log show).
std::vector<ReadRecord> ReadUntil(void* handle,
                                  const std::function<bool(const std::vector<ReadRecord>&)>& done,
                                  double deadlineSeconds = 30);
// True once condition holds, checked every 10 ms for up to deadlineSeconds.
bool WaitUntil(const std::function<bool()>& condition, double deadlineSeconds = 30);
Slots PublishedNow();

struct Delivery {
    size_t framesRead = 0;   // frames the reads took and the link decided
    size_t publishable = 0;  // of those, good check and below 1023
    size_t published = 0;    // publishable and seen in AN_ext in the read that decided them
    size_t superseded = 0;   // publishable, but a later frame of the slot came in the same read
    // Frames whose bytes were all read but that the link decides only on bytes that were
    // not: one that reads in more than one way (a check byte ',') just before the line
    // went quiet waits for the next frame.
    size_t waiting = 0;
    std::vector<std::string> mismatches;
    std::vector<int64_t> latencyUs;  // read time minus the time the frame's last byte was written
};

// What each read must show, from the frames of one terminal's log. Every frame sent is
// read where the link's reading of the stream decides it (FrameDelivery.h): a frame that
// reads in only one way at its terminator, one that reads in more than one way (a byte
// 0x00 or ',' in its value or check byte) by its check byte, at most a few bytes later,
// after a 0 in its slot when the plain reading took it for a frame whose check failed.
// A slot holds in AN the value of its last frame decided in the read (0 for a wrong
// check or no frame), and in AN_ext the same when below 1023, the previous value
// otherwise. A frame read as another value, a good frame never read and a value that no
// frame sent are mismatches. The reader must have opened the terminal before anything
// was written to it.
Delivery CheckReads(const std::vector<LogEntry>& terminal, const std::vector<ReadRecord>& reads,
                    const Slots& publishedBefore);

// The bytes the terminal took, in order, rebuilt from its log.
std::vector<uint8_t> StreamBytes(const std::vector<LogEntry>& terminal);

// Decodes `stream` cut as the reads were and lists every difference with what they saw.
std::vector<std::string> ReplayMismatches(const std::vector<uint8_t>& stream,
                                          const std::vector<ReadRecord>& reads,
                                          const Slots& publishedBefore);

// The first few of a list of mismatches, one a line, for a failure message.
std::string FirstMismatches(const std::vector<std::string>& mismatches);

size_t BytesRead(const std::vector<ReadRecord>& reads);

struct StreamedRun {
    int exitStatus = -1;
    std::vector<LogEntry> log;
    std::vector<ReadRecord> reads;
    Slots before{};
};

// Streams with the simulator's `options`, reads every 10 ms for at least `seconds` and
// stops the simulator. The line goes quiet from `quietAt` seconds on, and the reads go on
// until they have taken every byte sent before it, however late a busy machine runs them.
StreamedRun Stream(std::vector<std::string> options, double seconds, double quietAt);

}  // namespace linktest
