#include "UserConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Files.h"

namespace platform {
namespace {

std::string AbsoluteFolder(const char* variable) {
    const char* value = std::getenv(variable);
    // A relative folder would depend on the current one: it is ignored, as the XDG
    // rules ask.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

UserConfig WithProblem(UserConfig config, int line, const std::string& reason) {
    config.settings = IniDocument{};
    config.problem = ConfigProblemText(config.path, line, reason);
    return config;
}

}  // namespace

std::string ConfigProblemText(const std::string& path, int line, const std::string& reason) {
    std::string text = "Le fichier de configuration « " + path + " » ";
    text += line > 0 ? "est mal formé à la ligne " + std::to_string(line) + " : " + reason
                     : "ne peut pas être lu : " + reason;
    return text + ". Les réglages par défaut sont utilisés.";
}

std::string UserConfigPath() {
    std::string folder = AbsoluteFolder("XDG_CONFIG_HOME");
    if (folder.empty()) {
        const std::string home = AbsoluteFolder("HOME");
        if (home.empty()) return {};
        folder = home + "/.config";
    }
    return folder + "/chirolab/chirolab.conf";
}

UserConfig ReadUserConfig() {
    const std::string path = UserConfigPath();
    if (path.empty()) return {};
    return ReadConfigFile(path);
}

UserConfig ReadConfigFile(const std::string& path) {
    UserConfig config;
    config.path = path;
    // Only a regular file is opened: a device or a pipe put in its place never is.
    struct stat info {};
    const int fd = OpenRegular(path, O_RDONLY, info);
    if (fd < 0) {
        const int error = errno;
        if (info.st_mode != 0) return WithProblem(config, 0, "ce n'est pas un fichier ordinaire");
        if (error == ENOENT || error == ENOTDIR) return config;  // no file: the defaults
        return WithProblem(config, 0, DescribeFileError(error));
    }
    // One byte more than the bound tells a file that is too large, even one growing while
    // it is read.
    std::string text;
    int failure = 0;
    char buffer[4096];
    while (text.size() <= kUserConfigMaxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = errno;
            break;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);

    if (failure != 0) return WithProblem(config, 0, DescribeFileError(failure));
    if (text.size() > kUserConfigMaxBytes)
        return WithProblem(config, 0,
                           "il dépasse " + std::to_string(kUserConfigMaxBytes) + " octets");
    config.settings = ParseIni(text);
    if (!config.settings.ok())
        return WithProblem(config, config.settings.errorLine, config.settings.errorReason);
    return config;
}

}  // namespace platform
