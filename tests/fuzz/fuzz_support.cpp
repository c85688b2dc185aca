/*
 * Puts the fuzz layout into practice: Input reads single bytes and length-prefixed chunks, and
 * Seed writes the same layout so every seed parses back as written. The station and the empty
 * folder are function-local statics, made once and reused by every input of the run.
 * LLVMFuzzerInitialize runs before any input and, when asked, exits after writing the seeds.
 */
#include "fuzz/fuzz.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace vc::fuzz {

void check(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property does not hold: %s\n", property);
    // Trapping aborts the process, so libFuzzer treats the input as a crash.
    __builtin_trap();
}

std::string Input::chunk() {
    // The length byte is clamped to the bytes left: 10 with 4 remaining gives 4 bytes, and an
    // exhausted input reads length 0.
    const std::size_t n = std::min<std::size_t>(byte(), size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
}

std::string Input::rest() {
    std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return out;
}

Seed& Seed::byte(std::uint8_t b) {
    text_ += static_cast<char>(b);
    return *this;
}

Seed& Seed::chunk(const std::string& bytes) {
    // The cut keeps the length within one byte, matching what Input::chunk reads.
    const std::string cut = bytes.substr(0, 255);
    byte(static_cast<std::uint8_t>(cut.size()));
    text_ += cut;
    return *this;
}

Seed& Seed::rest(const std::string& bytes) {
    text_ += bytes;
    return *this;
}

test::Station& station(const std::function<void(test::Station&)>& prepare) {
    static std::unique_ptr<test::Station> s;
    if (!s) {
        s = std::make_unique<test::Station>();
        s->dialogs.unscripted = true;
        if (prepare) prepare(*s);
        s->start();
    }
    s->dialogs.shown.clear();
    return *s;
}

const test::TempDir& emptyFolder() {
    static const test::TempDir cartella;
    // Only the contents are removed; the folder itself stays for the run.
    for (const auto& f : std::filesystem::directory_iterator(cartella.path())) std::filesystem::remove_all(f.path());
    return cartella;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vc::fuzz

// With VARCANTO_FUZZ_SEEDS set, writes the target's seeds into that folder and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("VARCANTO_FUZZ_SEEDS");
    if (!folder) return 0;
    int n = 0;
    // Files are named seed-1, seed-2 and so on, in the order Seeds() returns them.
    for (const std::string& seed : vc::fuzz::Seeds())
        vc::fuzz::writeFile(std::string(folder) + "/seed-" + std::to_string(++n), seed);
    std::exit(0);
}
