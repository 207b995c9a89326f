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
    // Looked at before opening, so that a device or a pipe put in its place is never
    // opened; checked again on the descriptor, which is what is read.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return config;  // no file: the defaults
        return WithProblem(config, 0, DescribeFileError(errno));
    }
    if (!S_ISREG(named.st_mode)) return WithProblem(config, 0, "ce n'est pas un fichier ordinaire");

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return config;
        return WithProblem(config, 0, DescribeFileError(errno));
    }
    struct stat opened {};
    std::string text;
    int failure = 0;
    bool tooLarge = false, notRegular = false;
    if (::fstat(fd, &opened) != 0) {
        failure = errno;
    } else if (!S_ISREG(opened.st_mode)) {
        notRegular = true;
    } else {
        // One byte more than the bound tells a file that is too large, even one growing
        // while it is read.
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
        tooLarge = failure == 0 && text.size() > kUserConfigMaxBytes;
    }
    ::close(fd);

    if (notRegular) return WithProblem(config, 0, "ce n'est pas un fichier ordinaire");
    if (failure != 0) return WithProblem(config, 0, DescribeFileError(failure));
    if (tooLarge)
        return WithProblem(config, 0,
                           "il dépasse " + std::to_string(kUserConfigMaxBytes) + " octets");
    config.settings = ParseIni(text);
    if (!config.settings.ok())
        return WithProblem(config, config.settings.errorLine, config.settings.errorReason);
    return config;
}

}  // namespace platform
