// Names that are not regular files, for the readers of the viewer's data files: a FIFO, a
// device, a folder, and links to them. A reader that opens the FIFO blocks until a writer
// comes: RunUnblocked plays that writer after a while, so such a reader fails its test
// instead of hanging it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

class HostileFiles {
public:
    struct Name {
        const char* what;
        std::string path;
    };

    explicit HostileFiles(const std::string& folder) : folder_(folder) {
        fifo_ = folder + "/fifo.bin";
        mkfifo(fifo_.c_str(), 0600);
        const std::string dir = folder + "/folder.bin";
        mkdir(dir.c_str(), 0700);
        const std::string zeroLink = folder + "/zero.bin";
        symlink("/dev/zero", zeroLink.c_str());
        const std::string fifoLink = folder + "/fifo-link.bin";
        symlink(fifo_.c_str(), fifoLink.c_str());
        names_ = {{"a FIFO", fifo_},
                  {"the device /dev/zero", "/dev/zero"},
                  {"a link to /dev/zero", zeroLink},
                  {"a folder", dir},
                  {"a link to a FIFO", fifoLink}};
    }
    ~HostileFiles() {
        for (const Name& name : names_) {
            if (name.path.rfind(folder_, 0) != 0) continue;
            if (rmdir(name.path.c_str()) != 0) unlink(name.path.c_str());
        }
    }
    HostileFiles(const HostileFiles&) = delete;
    HostileFiles& operator=(const HostileFiles&) = delete;

    const std::vector<Name>& names() const { return names_; }

    // Runs work; true when it returned by itself within the time a loaded machine needs.
    // Otherwise opens the FIFO for writing, which lets a reader blocked on it go on, waits for
    // work to end and returns false.
    bool RunUnblocked(const std::function<void()>& work) const {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
        const int writer = open(fifo_.c_str(), O_WRONLY);
        if (writer >= 0) close(writer);
        done.wait();
        return false;
    }

private:
    std::string folder_;
    std::string fifo_;
    std::vector<Name> names_;
};
