// A folder of things that a name chosen in a file dialog may turn out to be, none of them
// a calibration or a log: a 20 GB sparse file, a symbolic link to /dev/zero, a named pipe
// that nobody writes, a link to that pipe, a folder and a socket. Shared by the tests of
// the file layer and of the commands built on it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "FileTestSupport.h"

namespace filetest {

class HostileFiles {
public:
    static constexpr long long kSparseBytes = 20LL * 1024 * 1024 * 1024;

    struct Entry {
        const char* what;
        std::string path;
        std::string reason;  // what the file layer says of it
    };

    HostileFiles() {
        const int fd = ::open(sparse().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, kSparseBytes) != 0) throw std::runtime_error("sparse file");
        ::close(fd);
        if (::symlink("/dev/zero", (m_dir / "zero.cal").c_str()) != 0 ||
            ::mkfifo((m_dir / "tube.cal").c_str(), 0666) != 0 ||
            ::symlink("tube.cal", (m_dir / "lien-tube.cal").c_str()) != 0 ||
            ::mkdir((m_dir / "dossier.cal").c_str(), 0755) != 0) {
            throw std::runtime_error("hostile files");
        }
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = m_dir / "prise.cal";
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (m_socket < 0 ||
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("socket");
        }
    }
    ~HostileFiles() {
        if (m_socket >= 0) ::close(m_socket);
    }

    const TempDir& dir() const { return m_dir; }
    std::string sparse() const { return m_dir / "creux.cal"; }

    // Everything that is no regular file, with the reason given for it.
    std::vector<Entry> NotRegularFiles() const {
        const std::string notAFile = ", pas un fichier ordinaire";
        return {
            {"link to /dev/zero", m_dir / "zero.cal",
             "c'est un périphérique (caractères)" + notAFile},
            {"named pipe", m_dir / "tube.cal", "c'est un tube nommé (FIFO)" + notAFile},
            {"link to a named pipe", m_dir / "lien-tube.cal",
             "c'est un tube nommé (FIFO)" + notAFile},
            {"folder", m_dir / "dossier.cal", "c'est un dossier"},
            {"socket", m_dir / "prise.cal", "c'est une prise de communication (socket)" + notAFile},
        };
    }

    // What the folder holds, each entry with its kind, size, time and link: the same text
    // before and after shows that nothing was made, changed or read away.
    std::string State() const {
        std::string state;
        for (const std::string& name : m_dir.Names()) {
            struct stat info {};
            ::lstat((m_dir / name).c_str(), &info);
            state += name + " " + std::to_string(info.st_mode) + " " +
                     std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) +
                     "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                     std::to_string(info.st_ino) + "\n";
        }
        return state;
    }

private:
    TempDir m_dir;
    int m_socket = -1;
};

}  // namespace filetest
