// A program that uses libManovis as the main program does: Hand on a thread of its own,
// SetAxe from the main thread. Used by the exit tests and the screenshot script.
//
//   viewer_host FOLDER [--feed] [--return-after-ms N] [--return-in-frame-us N]
//               [--pose rest|fist]
//
// FOLDER holds hand.3ds. --feed hands over moving angles every 10 ms; --return-after-ms
// returns from main while the viewer runs; --return-in-frame-us, after the feed's first
// second and a half and a pause that lets the viewer go idle, hands over a pose that moves
// every finger and returns N microseconds later, while the viewer draws it (a frame then
// takes milliseconds); --pose hands over one pose and stops.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Manovis.h"

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0) {
        std::fprintf(
            stderr,
            "usage: viewer_host FOLDER [--feed] [--return-after-ms N] [--return-in-frame-us N] "
            "[--pose rest|fist]\n");
        return 2;
    }
    bool feed = false;
    long returnAfterMs = -1;
    long returnInFrameUs = -1;
    std::string pose;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--feed") == 0) {
            feed = true;
        } else if (std::strcmp(argv[i], "--return-after-ms") == 0 && i + 1 < argc) {
            returnAfterMs = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--return-in-frame-us") == 0 && i + 1 < argc) {
            returnInFrameUs = std::atol(argv[++i]);
            feed = true;
            returnAfterMs = -1;
        } else if (std::strcmp(argv[i], "--pose") == 0 && i + 1 < argc) {
            pose = argv[++i];
        }
    }
    std::thread(Hand).detach();

    float angles[15] = {};
    if (pose == "fist") {
        // Every finger segment bent, the thumb folded over, the little finger drawn in.
        for (int i = 0; i < 12; ++i) angles[i] = i % 3 == 0 ? -80.0f : -70.0f;
        angles[12] = -40;
        angles[13] = -50;
        angles[14] = -5;
    }
    const auto start = std::chrono::steady_clock::now();
    for (long tick = 0;; ++tick) {
        if (feed) {
            const float bend = static_cast<float>(-45 + 45 * std::sin(tick * 0.05));
            for (int i = 0; i < 12; ++i) angles[i] = bend;
            angles[12] = angles[13] = bend / 2;
            angles[14] = bend / 9;
        }
        SetAxe(angles);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (returnInFrameUs >= 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (float& a : angles) a = a < -40.0f ? -10.0f : -80.0f;
            SetAxe(angles);
            std::this_thread::sleep_for(std::chrono::microseconds(returnInFrameUs));
            return 0;
        }
        if (returnAfterMs >= 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(returnAfterMs)) {
            return 0;
        }
    }
}
