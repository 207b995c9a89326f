#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChirolabApp.h"
#include "SoftwareRendering.h"

CChirolabApp theApp;

int main(int argc, char** argv) {
    // Read before the toolkit starts: help, the version and a faulty line need no display.
    StartOptions options =
        ParseStartOptions(std::vector<std::string>(argv, argv + argc), std::getenv("CHIROLAB_OSC"));
    switch (options.action) {
        case StartOptions::Action::Help:
        case StartOptions::Action::Version:
            std::fputs(options.text.c_str(), stdout);
            return 0;
        case StartOptions::Action::Error:
            std::fputs(options.text.c_str(), stderr);
            return kUsageErrorStatus;
        case StartOptions::Action::Run:
            break;
    }
    theApp.m_startOptions = std::move(options);
    // Before the toolkit and the 3D view start their threads and OpenGL contexts.
    platform::ChooseRasteriserThreads();
    return ui::RunApplication(argc, argv);
}
