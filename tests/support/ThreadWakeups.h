#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// How often a thread of this process has gone to sleep and been woken (the kernel's count of its
// voluntary context switches), found by the thread's name; nothing while no thread has the name.
inline std::optional<long> threadWakeups(const std::string& name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                return std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return std::nullopt;
}
