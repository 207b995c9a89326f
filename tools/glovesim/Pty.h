// The pseudo-terminal the simulated glove streams on, and the link that names it.
#pragma once

#include <string>

namespace glovesim {

class Pty {
public:
    Pty() = default;
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Opens a new pseudo-terminal with a raw line; false with a reason on failure.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return master_ >= 0; }
    const std::string& Path() const { return path_; }

    // Whether a reader holds the terminal's other side open now. Reads and drops
    // anything the reader wrote.
    bool ReaderPresent();

    // Writes without waiting; returns the bytes the terminal took (0 when full).
    size_t Write(const unsigned char* data, size_t size);

private:
    int master_ = -1;
    std::string path_;
};

// Makes `linkPath` a symbolic link to `target`, replacing an earlier link there
// (never a file or folder); false with a reason on failure.
bool PointLink(const std::string& linkPath, const std::string& target, std::string& error);

// Removes `linkPath` if it is still a link to `target`.
void RemoveLink(const std::string& linkPath, const std::string& target);

}  // namespace glovesim
