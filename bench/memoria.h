#pragma once
// The program's memory as the kernel counts it, for the benchmarks that report a peak.

#include <fstream>
#include <string>

namespace vc::bench {

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
inline double StatoMiB(const std::string& voce) {
    std::ifstream status("/proc/self/status");
    for (std::string riga; std::getline(status, riga);)
        if (riga.rfind(voce + ":", 0) == 0) return std::stod(riga.substr(voce.size() + 1)) / 1024.0;
    return 0;
}

// The peak starts again from the memory held now.
inline void AzzeraPicco() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace vc::bench
