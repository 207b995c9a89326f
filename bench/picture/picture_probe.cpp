// The glove and the eye of the glove-to-picture measure (glove_to_picture.py drives it).
//
// Opens a pseudo-terminal and writes the glove's frames on it at the pace of the
// 115200-baud line (wire channels 3-8, 11-16, 19-24, 27-32 in turn, 6 bytes a frame,
// 11520 bytes a second), and watches the pixels of the 3D window through XShm. Every
// stamp is CLOCK_MONOTONIC, the clock of the program's trace.
//
//   picture_probe --switch-wires 11,12,13,14,15,19
//
// Prints "pty <path>" first, then reads commands on standard input, one a line:
//   sweep                 every channel sweeps 100..900 and back in 2 s (range finding)
//   hold                  every channel holds still; the switched ones at their low value
//   measure TITLE N PERIOD_MS POLL_US
//                         finds the window named TITLE, learns where the hand moves, then
//                         N times: switches the switched wires to their other value and
//                         polls that part of the window every POLL_US until it changes
//   quit
// Answers of measure, one a line: "region x y w h", "switch <i> <µs of the first byte of
// the first changed frame> <µs of the first poll that saw the change> <µs of the first
// written frame of the last switched wire>", "polls <count> <median µs> <p99 µs>",
// "changes <pictures seen>", "done"; "error <text>" on failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GloveStream.h"

namespace {

constexpr int kChannelCount = glovesim::GloveStream::kChannelCount;
constexpr double kBytesPerSecond = 11520;
constexpr int kFrameBytes = 6;
constexpr int kPanelRight = 5 + 175 + 5;  // the angle panel and its margin

int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepMicros(int64_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

// The nearest value the wire format carries unambiguously for that channel.
uint32_t Carried(uint8_t channel, uint32_t value) {
    for (uint32_t step = 0; step < 100; ++step) {
        for (uint32_t v : {value + step, value - step}) {
            if (v >= 1 && v <= 1022 &&
                glovesim::FrameIsUnambiguous(channel, v, glovesim::FrameCheckByte(channel, v)))
                return v;
        }
    }
    return value;
}

// What the glove sends: the values of the 24 channels, changed by the commands.
class GloveWriter {
public:
    explicit GloveWriter(std::set<uint8_t> switched) : switched_(std::move(switched)) {}

    bool Open(std::string& path) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) return false;
        const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) return false;
        termios settings{};
        if (tcgetattr(slave, &settings) == 0) {
            cfmakeraw(&settings);
            tcsetattr(slave, TCSANOW, &settings);
        }
        ::close(slave);
        path = name;
        return true;
    }

    void Sweep() { mode_.store(kSweep); }
    void Hold() {
        high_.store(false);
        mode_.store(kHold);
    }

    // Flips the switched wires to their other value; the stamps of the first byte of the
    // first changed frame and of the last switched wire's first frame follow.
    void Switch() {
        std::lock_guard<std::mutex> guard(lock_);
        firstStamp_ = lastStamp_ = 0;
        pendingWires_ = switched_;
        high_.store(!high_.load());
    }
    // 0 until written.
    int64_t FirstStamp() {
        std::lock_guard<std::mutex> guard(lock_);
        return firstStamp_;
    }
    int64_t LastStamp() {
        std::lock_guard<std::mutex> guard(lock_);
        return pendingWires_.empty() ? lastStamp_ : 0;
    }

    // Writes the frames that are due every millisecond, as the glove's line delivers them.
    void Run() {
        const int64_t start = NowMicros();
        uint64_t sentBytes = 0;
        int next = 0;
        std::vector<uint8_t> chunk;
        for (;;) {
            const int64_t now = NowMicros();
            const uint64_t due =
                static_cast<uint64_t>(static_cast<double>(now - start) * kBytesPerSecond / 1e6);
            chunk.clear();
            std::vector<uint8_t> switchedInChunk;
            while (sentBytes + chunk.size() + kFrameBytes <= due) {
                const uint8_t channel = glovesim::GloveStream::WireChannel(next);
                const uint32_t value = Value(next, channel, now - start);
                next = (next + 1) % kChannelCount;
                const uint8_t check = glovesim::FrameCheckByte(channel, value);
                const uint8_t frame[kFrameBytes] = {
                    channel, 0x2C, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                    check,   0x00};
                chunk.insert(chunk.end(), frame, frame + kFrameBytes);
                if (switched_.count(channel)) switchedInChunk.push_back(channel);
            }
            if (!chunk.empty()) {
                {
                    // Stamped right before the write that carries the frame's first byte.
                    std::lock_guard<std::mutex> guard(lock_);
                    const int64_t stamp = NowMicros();
                    for (uint8_t wire : switchedInChunk) {
                        if (pendingWires_.erase(wire) == 0) continue;
                        if (firstStamp_ == 0) firstStamp_ = stamp;
                        lastStamp_ = stamp;
                    }
                }
                size_t put = 0;
                while (put < chunk.size()) {
                    const ssize_t n = ::write(master_, chunk.data() + put, chunk.size() - put);
                    if (n > 0) {
                        put += static_cast<size_t>(n);
                    } else if (n < 0 && errno != EINTR) {
                        break;  // full (no reader yet) or gone: the line drops it
                    }
                }
                sentBytes += chunk.size();
            }
            unsigned char sink[256];
            while (::read(master_, sink, sizeof sink) > 0) {
            }
            SleepMicros(1000);
        }
    }

private:
    enum Mode { kSweep, kHold };

    uint32_t Value(int index, uint8_t channel, int64_t elapsedUs) const {
        if (mode_.load() == kSweep) {
            const double phase = std::fmod(elapsedUs / 2e6 + index * 0.04, 1.0);
            const double triangle = phase < 0.5 ? 2 * phase : 2 - 2 * phase;
            return Carried(channel, static_cast<uint32_t>(100 + 800 * triangle));
        }
        if (switched_.count(channel)) return Carried(channel, high_.load() ? 750 : 250);
        return Carried(channel, 500);
    }

    std::set<uint8_t> switched_;
    int master_ = -1;
    std::atomic<int> mode_{kSweep};
    std::atomic<bool> high_{false};
    std::mutex lock_;
    std::set<uint8_t> pendingWires_;
    int64_t firstStamp_ = 0;
    int64_t lastStamp_ = 0;
};

Window FindByName(Display* display, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = FindByName(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

// A part of a window read through shared memory.
class ShmGrab {
public:
    bool Create(Display* display, Window window, int x, int y, int width, int height) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes)) return false;
        display_ = display;
        window_ = window;
        x_ = x;
        y_ = y;
        image_ = XShmCreateImage(display, attributes.visual,
                                 static_cast<unsigned>(attributes.depth), ZPixmap, nullptr, &info_,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image_ == nullptr) return false;
        info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height,
                             IPC_CREAT | 0600);
        if (info_.shmid < 0) return false;
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        shmctl(info_.shmid, IPC_RMID, nullptr);
        return XShmAttach(display, &info_) != 0;
    }
    bool Read() { return XShmGetImage(display_, window_, image_, x_, y_, AllPlanes) != 0; }
    const char* Data() const { return image_->data; }
    size_t Size() const { return static_cast<size_t>(image_->bytes_per_line) * image_->height; }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    int x_ = 0, y_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo info_{};
};

int64_t Percentile(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t k =
        static_cast<size_t>(std::lround(p / 100.0 * static_cast<double>(v.size() - 1)));
    return v[std::min(k, v.size() - 1)];
}

bool Measure(GloveWriter& glove, const std::string& title, int switches, int periodMs, int pollUs) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("error no X display\n");
        return false;
    }
    const Window window = FindByName(display, DefaultRootWindow(display), title);
    XWindowAttributes attributes{};
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes)) {
        std::printf("error no window named %s\n", title.c_str());
        return false;
    }
    const int width = attributes.width, height = attributes.height;

    // Where the hand moves between the two poses, right of the panel.
    ShmGrab whole;
    if (!whole.Create(display, window, 0, 0, width, height)) {
        std::printf("error XShm unavailable\n");
        return false;
    }
    glove.Hold();
    SleepMicros(800000);
    whole.Read();
    const std::string low(whole.Data(), whole.Size());
    glove.Switch();
    SleepMicros(800000);
    whole.Read();
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    const size_t stride = whole.Size() / static_cast<size_t>(height);
    for (int y = 0; y < height; ++y) {
        for (int x = kPanelRight; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
            if (std::memcmp(low.data() + at, whole.Data() + at, 4) == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) {
        std::printf("error the hand does not move between the two poses\n");
        return false;
    }
    std::printf("region %d %d %d %d\n", x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    std::fflush(stdout);
    ShmGrab region;
    if (!region.Create(display, window, x0, y0, x1 - x0 + 1, y1 - y0 + 1)) {
        std::printf("error XShm region\n");
        return false;
    }

    std::vector<int64_t> pollGaps;
    long changes = 0;
    region.Read();
    std::string previous(region.Data(), region.Size());
    for (int i = 0; i < switches; ++i) {
        const int64_t switchAt = NowMicros();
        const std::string before = previous;
        glove.Switch();
        int64_t seen = 0;
        int64_t lastPoll = NowMicros();
        const int64_t end = switchAt + static_cast<int64_t>(periodMs) * 1000;
        while (NowMicros() < end) {
            region.Read();
            const int64_t now = NowMicros();
            pollGaps.push_back(now - lastPoll);
            lastPoll = now;
            if (std::memcmp(region.Data(), previous.data(), previous.size()) != 0) {
                ++changes;
                previous.assign(region.Data(), region.Size());
                if (seen == 0 && std::memcmp(region.Data(), before.data(), before.size()) != 0)
                    seen = now;
            }
            SleepMicros(pollUs);
        }
        std::printf("switch %d %lld %lld %lld\n", i, static_cast<long long>(glove.FirstStamp()),
                    static_cast<long long>(seen), static_cast<long long>(glove.LastStamp()));
        std::fflush(stdout);
    }
    std::printf("polls %zu %lld %lld\n", pollGaps.size(),
                static_cast<long long>(Percentile(pollGaps, 50)),
                static_cast<long long>(Percentile(pollGaps, 99)));
    std::printf("changes %ld\n", changes);
    XCloseDisplay(display);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::set<uint8_t> switched;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--switch-wires") {
            std::stringstream list(argv[++i]);
            std::string wire;
            while (std::getline(list, wire, ','))
                switched.insert(static_cast<uint8_t>(std::stoi(wire)));
        }
    }
    if (switched.empty()) {
        std::fprintf(stderr, "usage: picture_probe --switch-wires W,W,...\n");
        return 2;
    }
    GloveWriter glove(switched);
    std::string path;
    if (!glove.Open(path)) {
        std::fprintf(stderr, "picture_probe: no pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("pty %s\n", path.c_str());
    std::fflush(stdout);
    std::thread([&glove] { glove.Run(); }).detach();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "sweep") {
            glove.Sweep();
        } else if (command == "hold") {
            glove.Hold();
        } else if (command == "measure") {
            std::string title;
            int switches = 0, periodMs = 0, pollUs = 0;
            // The title is quoted with '|' on both sides: it holds spaces.
            std::getline(words, title, '|');
            std::getline(words, title, '|');
            words >> switches >> periodMs >> pollUs;
            Measure(glove, title, switches, periodMs, pollUs);
        } else if (command == "quit") {
            break;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
    std::fflush(nullptr);
    _exit(0);
}
