// Takes screenshots of the running viewer: at rest, with a fist, with each render option
// and with the render menu open. Run under an X server (make_screenshots.sh does it).
//
//   viewer_shots OUTDIR MODEL_FOLDER
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RenderOptions.h"
#include "ViewerState.h"
#include "ViewerTasks.h"
#include "ViewerWindows.h"

extern char** environ;

namespace {

bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

bool Shoot(const std::string& folder, const std::string& name) {
    Settle();
    const std::string path = folder + "/" + name + ".png";
    if (!Run({"import", "-window", "root", path})) {
        std::fprintf(stderr, "viewer_shots: import failed for %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

void Menu(int value) {
    viewer_tasks::RunOnViewerThread([value] { manovis::OnRenderMenu(value); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: viewer_shots OUTDIR MODEL_FOLDER\n");
        return 2;
    }
    const std::string out = std::filesystem::absolute(argv[1]).string();
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (chdir(argv[2]) != 0) {
        std::fprintf(stderr, "viewer_shots: no folder %s\n", argv[2]);
        return 2;
    }
    std::thread([] { manovis::Hand(); }).detach();
    if (!viewer_tasks::WaitForViewer()) {
        std::fprintf(stderr, "viewer_shots: the viewer did not start\n");
        return 1;
    }
    bool ok = Shoot(out, "rest");

    float fist[15];
    for (int i = 0; i < 12; ++i) fist[i] = i % 3 == 0 ? -80.0f : -75.0f;
    fist[12] = -45;  // thumb segment 2
    fist[13] = -60;  // thumb segment 3
    fist[14] = -5;   // little finger drawn in
    manovis::SetAxe(fist);
    ok = Shoot(out, "fist") && ok;
    float rest[15] = {};
    manovis::SetAxe(rest);

    const struct {
        int value;
        const char* name;
    } options[] = {{kMenuWireframe, "wireframe"},
                   {kMenuLighting, "lighting-off"},
                   {kMenuCulling, "culling-off"}};
    for (const auto& option : options) {
        Menu(option.value);
        ok = Shoot(out, option.name) && ok;
        Menu(option.value);
    }

    // The keys: wrist turned and the camera moved.
    viewer_tasks::RunOnViewerThread([] {
        for (char key : {'Y', 'Y', 'Y', 'N', 'N', '4', '4'})
            manovis::OnViewKey(static_cast<unsigned char>(key), 0, 0);
    });
    ok = Shoot(out, "keys") && ok;
    viewer_tasks::RunOnViewerThread([] {
        for (char key : {'y', 'y', 'y', 'n', 'n', '5'})
            manovis::OnViewKey(static_cast<unsigned char>(key), 0, 0);
    });

    // The render menu as the right button opens it over the 3D window.
    Run({"xdotool", "mousemove", "500", "300", "click", "3"});
    // freeglut draws an opened menu at the first pointer motion over it.
    Run({"xdotool", "mousemove", "520", "330"});
    ok = Shoot(out, "menu") && ok;
    // The viewer thread never returns: end here, before any static destructor runs.
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}
