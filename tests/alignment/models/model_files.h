#pragma once
// Test helpers for the persistent job models: a fresh data folder and the model files in it.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/storage/scoped_data_folder.h"

namespace models_test {

class DataFolder {
public:
    std::filesystem::path File(const std::string& name) const { return _folder.Data() / (name + ".txt"); }

    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    nlohmann::ordered_json Json(const std::string& name) const { return nlohmann::ordered_json::parse(Read(name)); }

    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(_folder.Data());
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Every file of the data folder with its content: a write anywhere shows as a difference.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(_folder.Data())) return files;
        for (const auto& entry : std::filesystem::directory_iterator(_folder.Data())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
        return files;
    }

private:
    Libraries::ScopedDataFolder _folder;
};

// A file content no model writes: while it stays, nothing was saved.
inline const char* const SENTINEL = R"({"sentinel":true})";

}  // namespace models_test
