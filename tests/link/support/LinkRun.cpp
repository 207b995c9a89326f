/*
 * Runs the link against a glovesim child process and checks what it read. Glovesim starts the
 * process and takes the port's path from its first output line; ReadWhile then calls ReadTactilink
 * on a fixed period and copies AN and AN_ext after each call. The simulator's log gives the bytes
 * sent, and the byte count of each read tells which part of them it covered. CheckReads predicts
 * the arrays from the logged frames and the whole-stream rule, ReplayMismatches from the decoder
 * itself. Stream puts one such run together.
 */
#include "LinkRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "FrameDecoder.h"
#include "FrameDelivery.h"
#include "SerialPort.h"
#include "Tactilink.h"

// POSIX leaves this declaration to the program; it hands the child the parent's environment.
extern char** environ;

namespace linktest {

int64_t MonotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Deleter of a port handle: the handle travels as void* and gets its real type back before it is
// closed.
void PortCloser::operator()(void* port) const {
    platform::CloseSerialPort(static_cast<platform::SerialPort*>(port));
}

// Gives an empty string when the path is no symbolic link or cannot be read. readlink writes no
// terminator, so the length comes from its result.
std::string ReadLinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool PathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp writes the chosen name over the
    // six X in place, hence the mutable string.
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") +
                          "/chirolab-link-" + std::string(6, 'X');  // mkdtemp's template
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string GlovesimPath() {
    return std::string(CHIROLAB_BINARY_DIR) + "/bin/glovesim";
}

// Returns only once the process has printed its first line, which becomes the path; throws if the
// start fails or the line does not come whole.
Glovesim::Glovesim(const std::vector<std::string>& options) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes on its
    // standard output lacks the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<std::string> args{GlovesimPath()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change or go away before the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that exits early shows as end of file below
    // instead of a wait until the deadline.
    close(pipeFds[1]);
    out_ = pipeFds[0];
    if (rc != 0) throw std::runtime_error("cannot start glovesim");

    // The first line, within 10 s.
    const int64_t deadline = MonotonicMicros() + 10000000;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        pollfd p{out_, POLLIN, 0};
        // Recomputed for each byte, so the 10 s cover the whole line and not each wait.
        const int wait = static_cast<int>((deadline - MonotonicMicros()) / 1000);
        if (wait <= 0 || poll(&p, 1, wait) <= 0) break;
        char c;
        // One byte at a time, so that nothing behind the newline is taken: it stays in the pipe
        // for LaterOutput.
        if (read(out_, &c, 1) != 1) break;
        line += c;
    }
    if (line.empty() || line.back() != '\n') throw std::runtime_error("glovesim printed no path");
    line.pop_back();
    path_ = line;
}

Glovesim::~Glovesim() {
    if (Running()) Stop();
    if (out_ >= 0) close(out_);
}

// Drains what the pipe holds right now. The descriptor is non-blocking only for this call, since
// read would otherwise wait for a live child to print more.
std::string Glovesim::LaterOutput() {
    std::string out;
    const int flags = fcntl(out_, F_GETFL);
    fcntl(out_, F_SETFL, flags | O_NONBLOCK);
    char buffer[256];
    ssize_t n;
    while ((n = read(out_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    fcntl(out_, F_SETFL, flags);
    return out;
}

// Also collects the child once it has ended. A process can be waited for only once, so its status
// is kept in `status_` and answers every later call.
bool Glovesim::Running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // An end by signal is reported as 128 plus its number, as shells do: SIGTERM, 15, gives
        // 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

void Glovesim::Signal(int signal) {
    // Running comes first because the number of a collected process may already belong to another
    // one.
    if (Running()) kill(pid_, signal);
}

// Waits without a limit for the process to end after SIGTERM. If it had ended before, the recorded
// status is returned and no signal is sent.
int Glovesim::Stop() {
    if (Running()) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *status_;
}

// Looks every 10 ms. An empty result means the time ran out and the process is still running; it
// is not stopped here.
std::optional<int> Glovesim::WaitExit(double seconds) {
    const int64_t deadline = MonotonicMicros() + static_cast<int64_t>(seconds * 1e6);
    while (Running()) {
        if (MonotonicMicros() >= deadline) return std::nullopt;
        usleep(10000);
    }
    return status_;
}

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Two digits make a byte, so "032C" gives 3 and 44; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string SlotText(size_t read, int slot, const char* array, uint32_t got, uint32_t want) {
    std::ostringstream s;
    s << "read " << read << " slot " << slot << " " << array << " " << got << " instead of "
      << want;
    return s.str();
}

}  // namespace

namespace {

// Each line starts with time, offset and kind, and the kind decides which fields follow. Empty
// lines and those starting with '#' are skipped.
std::vector<LogEntry> ParseLog(std::istream& in) {
    std::vector<LogEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        LogEntry e;
        fields >> e.tUs >> e.offset >> e.kind;
        if (e.kind == "frame") {
            int good = 0;
            std::string hex;
            fields >> e.seq >> e.channel >> e.value >> good >> hex;
            e.good = good == 1;
            e.bytes = FromHex(hex);
        } else if (e.kind == "noise" || e.kind == "part") {
            std::string hex;
            fields >> e.seq >> hex;
            e.bytes = FromHex(hex);
        } else {
            fields >> e.argument;
        }
        entries.push_back(e);
    }
    return entries;
}

}  // namespace

std::vector<LogEntry> ReadLog(const std::string& path) {
    std::ifstream in(path);
    return ParseLog(in);
}

std::vector<LogEntry> ReadLogSoFar(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The simulator may be in the middle of a line, so everything behind the last newline is cut
    // off; without a newline nothing is left.
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    std::istringstream complete(text);
    return ParseLog(complete);
}

std::vector<std::vector<LogEntry>> SplitByTerminal(const std::vector<LogEntry>& log) {
    // Starts with one list, so the result is never empty. A "replug" entry opens the next list and
    // is its first element.
    std::vector<std::vector<LogEntry>> terminals(1);
    for (const LogEntry& e : log) {
        if (e.kind == "replug") terminals.emplace_back();
        terminals.back().push_back(e);
    }
    return terminals;
}

namespace {

// Reads on a fixed period while more() holds.
std::vector<ReadRecord> ReadWhile(void* handle, double periodSeconds,
                                  const std::function<bool(const std::vector<ReadRecord>&)>& more) {
    std::vector<ReadRecord> reads;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long period = static_cast<long>(periodSeconds * 1e9);
    while (more(reads)) {
        next.tv_nsec += period;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        // The deadlines are absolute, so the time a read takes does not add to the period. After a
        // late read the next deadlines may have passed already, and the reads catch up without
        // sleeping.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        ReadRecord r;
        r.startUs = MonotonicMicros();
        r.count = ReadTactilink(handle);
        r.tUs = MonotonicMicros();
        // The next read changes these global arrays, so every record needs its own copy.
        for (int k = 0; k < 32; ++k) {
            r.an[k] = AN[k];
            r.anExt[k] = AN_ext[k];
        }
        reads.push_back(r);
    }
    return reads;
}

}  // namespace

std::vector<ReadRecord> ReadEvery(void* handle, double seconds, double periodSeconds) {
    const int64_t end = MonotonicMicros() + static_cast<int64_t>(seconds * 1e6);
    // The time is tested before the sleep, so the last read can start up to about a period after
    // the end.
    return ReadWhile(handle, periodSeconds,
                     [end](const std::vector<ReadRecord>&) { return MonotonicMicros() < end; });
}

std::vector<ReadRecord> ReadUntil(void* handle,
                                  const std::function<bool(const std::vector<ReadRecord>&)>& done,
                                  double deadlineSeconds) {
    const int64_t end = MonotonicMicros() + static_cast<int64_t>(deadlineSeconds * 1e6);
    return ReadWhile(handle, 0.01, [&](const std::vector<ReadRecord>& reads) {
        // `done` is first asked after one read, so it may use reads.back(). Running out of time
        // returns the reads made so far, and the caller has to tell the two cases apart.
        return MonotonicMicros() < end && (reads.empty() || !done(reads));
    });
}

bool WaitUntil(const std::function<bool()>& condition, double deadlineSeconds) {
    const int64_t end = MonotonicMicros() + static_cast<int64_t>(deadlineSeconds * 1e6);
    while (!condition()) {
        // Asked once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        if (MonotonicMicros() >= end) return condition();
        usleep(10000);
    }
    return true;
}

Slots PublishedNow() {
    Slots s{};
    for (int k = 0; k < 32; ++k) s[k] = AN_ext[k];
    return s;
}

// `terminal` holds the log of a single terminal and `reads` all reads from its first byte on,
// since positions are summed from 0. `publishedBefore` is AN_ext before the first read.
Delivery CheckReads(const std::vector<LogEntry>& terminal, const std::vector<ReadRecord>& reads,
                    const Slots& publishedBefore) {
    Delivery d;
    const LogEntry* firstItem = nullptr;
    const LogEntry* lastItem = nullptr;
    for (const LogEntry& e : terminal) {
        if (e.kind != "frame" && e.kind != "noise" && e.kind != "part") continue;
        if (firstItem == nullptr) firstItem = &e;
        lastItem = &e;
    }
    // The stream the terminal took and the frames in it, by stream position.
    std::vector<uint8_t> stream;
    std::vector<GloveFrame> sent;
    std::vector<const LogEntry*> entries;
    for (const LogEntry& e : terminal) {
        if (e.kind == "frame" || e.kind == "noise" || e.kind == "part") {
            // A logged offset is the stream position behind the item's bytes: with 12 bytes so
            // far, a six-byte frame must say 18. Only reported while there is no other mismatch,
            // as one slip would shift all later offsets.
            if (e.offset != stream.size() + e.bytes.size() && d.mismatches.empty())
                d.mismatches.push_back("the log's offsets disagree with its bytes at offset " +
                                       std::to_string(e.offset));
            if (e.kind == "frame" && !e.bytes.empty()) {
                const auto first = static_cast<int64_t>(stream.size());
                sent.push_back({first, first + static_cast<int64_t>(e.bytes.size()) - 1, e.channel,
                                e.value, e.good});
                entries.push_back(&e);
            }
            stream.insert(stream.end(), e.bytes.begin(), e.bytes.end());
        }
        // The tail of a frame that was under way when the reader came, and the head
        // of one cut where the line stopped, end nothing in a fresh stream; anything
        // else outside whole frames would need the decoder itself to predict.
        if (e.kind == "noise" || (e.kind == "part" && &e != lastItem && &e != firstItem))
            d.mismatches.push_back("stream holds bytes outside whole frames at offset " +
                                   std::to_string(e.offset));
        if (e.kind == "reader" && e.offset != 0 && d.mismatches.empty())
            d.mismatches.push_back("the reader came after bytes were written");
    }
    // Each frame reaches the arrays where the link's reading decides it: at its
    // terminator, or a few bytes later for a frame that reads in more than one way.
    const FrameReading reading = ReadSentFrames(stream, sent);
    d.mismatches.insert(d.mismatches.end(), reading.faults.begin(), reading.faults.end());
    // The reverse of `reading.reading`: from an event to the frame it reads, or -1 where no sent
    // frame stands behind it.
    std::vector<long> frameOfEvent(reading.events.size(), -1);
    for (size_t f = 0; f < sent.size(); ++f)
        if (reading.reading[f] >= 0)
            frameOfEvent[static_cast<size_t>(reading.reading[f])] = static_cast<long>(f);
    // Unlike the scorer of the hostile streams, this counts a good frame of value 0 as
    // publishable.
    auto publishable = [&](long f) {
        return f >= 0 && sent[static_cast<size_t>(f)].good &&
               sent[static_cast<size_t>(f)].value < 1023;
    };

    tactilink::SlotValues raw = {}, published = {};
    // A slot keeps its published value until a new one below the limit arrives, so the prediction
    // has to start from what AN_ext already held.
    for (int k = 0; k < 32; ++k) published[k] = publishedBefore[static_cast<size_t>(k)];
    int64_t readEnd = 0;
    size_t next = 0;
    for (size_t r = 0; r < reads.size(); ++r) {
        const int64_t readStart = readEnd;
        // Read r covers the positions from readStart up to but not including readEnd. With counts
        // 10 and 8, an event decided at 11 belongs to the second read.
        readEnd += reads[r].count;
        wholestream::ApplyRead(reading.events, readStart, readEnd, raw, published);
        // The frame behind the last event of each slot in this read.
        std::array<long, 32> last;
        last.fill(-1);
        for (; next < reading.events.size() && reading.events[next].at < readEnd; ++next) {
            const wholestream::Event& e = reading.events[next];
            if (e.at < readStart) continue;
            const long f = frameOfEvent[next];
            if (f >= 0) ++d.framesRead;
            // The arrays hold one value per slot, so a publishable frame followed by another event
            // of its slot in the same read is never seen by the caller.
            if (publishable(last[static_cast<size_t>(e.slot)])) ++d.superseded;
            last[static_cast<size_t>(e.slot)] = f;
        }
        for (int k = 0; k < 32; ++k) {
            if (reads[r].an[k] != raw[k])
                d.mismatches.push_back(SlotText(r, k, "AN", reads[r].an[k], raw[k]));
            if (reads[r].anExt[k] != published[k])
                d.mismatches.push_back(SlotText(r, k, "AN_ext", reads[r].anExt[k], published[k]));
            const long f = last[static_cast<size_t>(k)];
            if (publishable(f) && reads[r].anExt[k] == sent[static_cast<size_t>(f)].value) {
                ++d.published;
                // From the frame's time in the log to the return of the read that showed it; this
                // needs both to come from the same clock.
                d.latencyUs.push_back(reads[r].tUs - entries[static_cast<size_t>(f)]->tUs);
            }
        }
    }
    for (size_t f = 0; f < sent.size(); ++f) {
        if (sent[f].last >= readEnd) continue;  // not every byte of it was read
        const long e = reading.reading[f];
        // A frame whose bytes were all read may still be undecided: ending at 17 but decided at
        // 20, it is waiting if the reads stop at 19. Frames that nothing reads count in neither
        // total.
        if (e >= 0 && reading.events[static_cast<size_t>(e)].at < readEnd) {
            if (publishable(static_cast<long>(f))) ++d.publishable;
        } else if (e == kWaiting || e >= 0) {
            ++d.waiting;
        }
    }
    return d;
}

std::vector<uint8_t> StreamBytes(const std::vector<LogEntry>& terminal) {
    std::vector<uint8_t> stream;
    for (const LogEntry& e : terminal) stream.insert(stream.end(), e.bytes.begin(), e.bytes.end());
    return stream;
}

// Feeds the same bytes in the same cuts to DecodeRead, so it also serves streams with noise, which
// CheckReads rejects. It compares the link with the decoder and says nothing about the decoder's
// own rule.
std::vector<std::string> ReplayMismatches(const std::vector<uint8_t>& stream,
                                          const std::vector<ReadRecord>& reads,
                                          const Slots& publishedBefore) {
    std::vector<std::string> mismatches;
    tactilink::StreamState state;
    tactilink::SlotValues raw = {}, published = {};
    for (int k = 0; k < 32; ++k) published[k] = publishedBefore[k];
    size_t at = 0;
    for (size_t r = 0; r < reads.size(); ++r) {
        const auto count = static_cast<size_t>(reads[r].count);
        // Checked before decoding, which would otherwise run past the end of the stream; later
        // reads have no known position, so the comparison stops.
        if (at + count > stream.size()) {
            mismatches.push_back("read " + std::to_string(r) + " got more bytes than were sent");
            break;
        }
        tactilink::DecodeRead(stream.data() + at, count, state, raw, published);
        at += count;
        for (int k = 0; k < 32; ++k) {
            if (reads[r].an[k] != raw[k])
                mismatches.push_back(SlotText(r, k, "AN", reads[r].an[k], raw[k]));
            if (reads[r].anExt[k] != published[k])
                mismatches.push_back(SlotText(r, k, "AN_ext", reads[r].anExt[k], published[k]));
        }
    }
    return mismatches;
}

std::string FirstMismatches(const std::vector<std::string>& mismatches) {
    std::string text;
    // Ten lines at most, to keep a failure message readable when one early slip spoils every later
    // read.
    for (size_t i = 0; i < mismatches.size() && i < 10; ++i) text += mismatches[i] + "\n";
    return text;
}

size_t BytesRead(const std::vector<ReadRecord>& reads) {
    size_t total = 0;
    for (const ReadRecord& r : reads) total += static_cast<size_t>(r.count);
    return total;
}

// Reads until at least `seconds` have passed and everything sent before the final pause has
// arrived. `quietAt` must lie after the other pauses in `options`, because the pause is found in
// the log by counting.
StreamedRun Stream(std::vector<std::string> options, double seconds, double quietAt) {
    TempDir dir;
    const std::string log = dir.File("log");
    options.insert(options.end(), {"--log", log, "--pause", std::to_string(quietAt) + ":1000"});
    // The quiet line is the last of the pauses; its entry tells how many bytes came before.
    const auto pauses = static_cast<size_t>(std::count(options.begin(), options.end(), "--pause"));
    Glovesim sim(options);
    StreamedRun run;
    // Declared after the simulator and the directory, so it is destroyed first: the port closes,
    // then the process ends, then the log's folder goes.
    Port port(OpenTactilink(sim.Path().c_str()));
    // A port that does not open gives a run without reads or log.
    if (port == nullptr) return run;
    run.before = PublishedNow();
    const int64_t minimumEnd = MonotonicMicros() + static_cast<int64_t>(seconds * 1e6);
    int64_t checkedAt = 0;
    run.reads = ReadUntil(port.get(), [&](const std::vector<ReadRecord>& reads) {
        const int64_t now = MonotonicMicros();
        // The whole log is parsed again at each check, so this is done at most every 50 ms and not
        // after each 10 ms read.
        if (now < minimumEnd || now - checkedAt < 50000) return false;
        checkedAt = now;
        size_t seen = 0;
        for (const LogEntry& e : ReadLogSoFar(log)) {
            // With two pauses in the options, the first entry is passed over and the second one's
            // offset is the number of bytes to wait for.
            if (e.kind != "pause" || ++seen < pauses) continue;
            return BytesRead(reads) >= e.offset;
        }
        return false;
    });
    // Stopped before the log is read for good, so no entry can be added after that.
    run.exitStatus = sim.Stop();
    run.log = ReadLog(log);
    return run;
}

}  // namespace linktest
