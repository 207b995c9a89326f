// A fresh folder under /tmp for one test, removed with the files written into it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six trailing placeholder characters.
        std::string pattern = "/tmp/chirolab-model-" + std::string(6, 'X');
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        for (const std::string& file : files_) std::remove(file.c_str());
        if (!path_.empty()) rmdir(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes bytes into the folder and returns the file's path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string file = path_ + "/" + name;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        files_.push_back(file);
        return file;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> files_;
};
