// What the OSC output adds to a tick. The output's own parts: the bundle formatted, then
// formatted and sent to a receiver on 127.0.0.1 that a thread drains, to a port nobody
// listens on, to a multicast group on lo. Then the whole acquisition tick of the main
// window (offscreen, the glove's frames fed through a pseudo-terminal) without and with
// the OSC output.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "MainWindowBench.h"
#include "OscOutput.h"

namespace {

// A UDP socket on 127.0.0.1 read by a thread until the end.
class DrainedReceiver {
public:
    DrainedReceiver() {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            char buffer[2048];
            while (!stop_) {
                pollfd waiting{socket_, POLLIN, 0};
                if (poll(&waiting, 1, 50) == 1)
                    received_ += recv(socket_, buffer, sizeof buffer, 0) > 0;
            }
        });
    }
    ~DrainedReceiver() {
        stop_ = true;
        thread_.join();
        close(socket_);
    }
    uint16_t Port() const { return port_; }
    long Received() const { return received_; }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> received_{0};
    std::thread thread_;
};

TickRecord SampleTick() {
    TickRecord tick{};
    tick.time = std::chrono::system_clock::now();
    for (int k = 0; k < kDisplayChannelCount; ++k) tick.channels[k] = uint32_t(300 + k * 17);
    for (int k = 0; k < kJointCount; ++k) tick.angles[k] = -45.0f + float(k);
    return tick;
}

std::unique_ptr<OscOutput> OpenTo(const std::string& text, const std::string& interfaceName = "") {
    OscSettings settings;
    std::string error;
    if (!osc::ParseDestination(text, settings.destination, error)) std::abort();
    settings.sender.interfaceName = interfaceName;
    auto output = OscOutput::Open(settings, error);
    if (!output) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return output;
}

void BM_OscFormatTick(benchmark::State& state) {
    OscFormat format;
    TickRecord tick = SampleTick();
    size_t size = 0;
    for (auto _ : state) {
        tick.channels[0] ^= 1;
        const std::vector<uint8_t>& bytes = format.TickBundle(tick);
        benchmark::DoNotOptimize(bytes.data());
        size = bytes.size();
    }
    state.SetLabel(std::to_string(size) + " bytes a bundle");
}
BENCHMARK(BM_OscFormatTick);

// The same bundle built by liblo from scratch on every call (what the in-place packet
// avoids).
void BM_LibloBuildTick(benchmark::State& state) {
    TickRecord tick = SampleTick();
    osc::Message channels(kOscChannelsAddress), angles(kOscAnglesAddress);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        channels.Clear();
        for (uint32_t v : tick.channels) channels.AddInt32(int32_t(v));
        angles.Clear();
        for (float a : tick.angles) angles.AddFloat(a);
        osc::WriteBundle(osc::ToTimeTag(tick.time), {&channels, &angles}, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_LibloBuildTick);

void BM_OscOutputTickToReceiver(benchmark::State& state) {
    DrainedReceiver receiver;
    auto output = OpenTo("127.0.0.1:" + std::to_string(receiver.Port()));
    TickRecord tick = SampleTick();
    for (auto _ : state) {
        tick.channels[0] ^= 1;
        output->Tick(tick);
    }
    state.counters["failed"] = double(output->Sender().FailedCount());
}
BENCHMARK(BM_OscOutputTickToReceiver);

void BM_OscOutputTickToNobody(benchmark::State& state) {
    uint16_t port;
    {
        DrainedReceiver probe;
        port = probe.Port();
    }
    auto output = OpenTo("127.0.0.1:" + std::to_string(port));
    TickRecord tick = SampleTick();
    for (auto _ : state) output->Tick(tick);
    state.counters["failed"] = double(output->Sender().FailedCount());
}
BENCHMARK(BM_OscOutputTickToNobody);

void BM_OscOutputTickToGroupOnLo(benchmark::State& state) {
    auto output = OpenTo("239.255.99.98:" + std::to_string(40000 + getpid() % 20000), "lo");
    TickRecord tick = SampleTick();
    for (auto _ : state) output->Tick(tick);
    state.counters["failed"] = double(output->Sender().FailedCount());
}
BENCHMARK(BM_OscOutputTickToGroupOnLo);

// What the machine charges for any system call, and for a bare sendto of the same size to
// the same group: the floor under the output's cost.
void BM_SystemCallFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_SystemCallFloor);

void BM_BareSendtoGroupOnLo(benchmark::State& state) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ip_mreqn interfaceRequest{};
    interfaceRequest.imr_ifindex = int(if_nametoindex("lo"));
    setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &interfaceRequest, sizeof interfaceRequest);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(uint16_t(40000 + getpid() % 20000));
    inet_pton(AF_INET, "239.255.99.96", &group.sin_addr);
    const std::vector<uint8_t> bytes(268, 0);
    for (auto _ : state)
        sendto(s, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&group),
               sizeof group);
    close(s);
}
BENCHMARK(BM_BareSendtoGroupOnLo);

// Attached to the window once; forwards to the output under measure, if any.
class SwitchedOutput : public TickOutput {
public:
    TickOutput* target = nullptr;
    void Tick(const TickRecord& tick) override {
        if (target) target->Tick(tick);
    }
    void Second(const SecondRecord& second) override {
        if (target) target->Second(second);
    }
};

// One acquisition tick after 19 channels brought a value (the glove's share of a tick at
// 115200 baud): without OSC, with OSC to a receiver on this machine (its wake-up is part
// of the send), with OSC to a group on lo that nobody joined (the sender's own cost).
void BM_AcquisitionTick(benchmark::State& state) {
    static DrainedReceiver receiver;
    static SwitchedOutput switched;
    static std::unique_ptr<OscOutput> toReceiver, toGroup;
    if (!toReceiver) {
        toReceiver = OpenTo("127.0.0.1:" + std::to_string(receiver.Port()));
        toGroup = OpenTo("239.255.99.97:" + std::to_string(40000 + getpid() % 20000), "lo");
        mainbench::g_dlg->AddOutput(switched);
    }
    const char* labels[] = {"without OSC", "OSC to a receiver", "OSC to a group nobody joined"};
    switched.target = state.range(0) == 0   ? nullptr
                      : state.range(0) == 1 ? static_cast<TickOutput*>(toReceiver.get())
                                            : toGroup.get();
    for (auto _ : state) {
        state.PauseTiming();
        mainbench::Feed(mainbench::NextFrames(19));
        state.ResumeTiming();
        mainbench::g_dlg->SendTimer(kAcquisitionTimer);
    }
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_AcquisitionTick)->Arg(0)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return mainbench::RunInMainWindow(argc, argv);
}
