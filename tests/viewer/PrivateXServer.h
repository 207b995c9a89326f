// An X server of the test's own (Xvfb on a free display number), so that no other test's
// window covers, exposes or steals input from the viewer under test.
#pragma once

#include <sys/types.h>

#include <string>

namespace viewer_test {

class PrivateXServer {
public:
    PrivateXServer();  // starts Xvfb; display() is empty when it could not start
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A fresh folder under the system's temporary folder, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace viewer_test
