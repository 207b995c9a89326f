#include <filesystem>
#include <system_error>

#include "Files.h"

namespace platform {

namespace fs = std::filesystem;

std::string ExecutableDirectory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) return ".";
    return self.parent_path().string();
}

std::string FindDataFile(const std::string& name) {
    if (name.empty()) return {};
    std::error_code error;
    const fs::path file(name);
    if (file.is_absolute()) return fs::is_regular_file(file, error) ? name : std::string();
    // The current folder first, as the program always did; then the data folder that the
    // build and the installation put beside the program.
    const fs::path here = fs::absolute(file, error);
    if (!error && fs::is_regular_file(here, error)) return here.string();
    const fs::path shared =
        (fs::path(ExecutableDirectory()) / ".." / "share" / "chirolab" / file).lexically_normal();
    if (fs::is_regular_file(shared, error)) return shared.string();
    return {};
}

}  // namespace platform
