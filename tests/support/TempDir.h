// TempDir: a fresh temporary folder for one test, removed with everything in
// it when the object goes. Tests build their real files inside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

class TempDir {
public:
    TempDir() {
        // "/" between the parts on every system, as the paths the code
        // under test hands back are written.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halyn-test-XXXXXX").generic_string();
        char* made = mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Joins a relative name onto the folder with "/".
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file below the folder, making its parent folders.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string full = file(name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary);
        out << bytes;
        return full;
    }
    static std::string read(const std::string& full) {
        std::ifstream in(full, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
