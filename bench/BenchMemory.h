// Resident memory of this process, from /proc (Linux).
#pragma once
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace BenchMemory {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
inline long ReadStatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory from here on: the kernel's high-water mark is reset to what is resident
// now (Linux; where that is refused the counter reads 0).
struct PeakMemory {
    long startKb = 0;
    bool ok = false;
    PeakMemory() {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            ok = std::fputs("5", f) >= 0;
            ok = std::fclose(f) == 0 && ok;
        }
        startKb = ReadStatusKb("VmRSS:");
    }
    double GrowthMb() const { return ok ? double(ReadStatusKb("VmHWM:") - startKb) / 1024.0 : 0.0; }
};

}  // namespace BenchMemory
