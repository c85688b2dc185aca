#include "support/disk_full.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace vc::test {
namespace {
std::string* full = nullptr;  // the folder, canonical, with a trailing slash
std::size_t room = 0;

// How much of a write of 'n' bytes to 'fd' goes in: all of it, or what room is left, or nothing
// (-1, with ENOSPC).
ssize_t allowed(int fd, size_t n) {
    if (!full) return static_cast<ssize_t>(n);
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || p.string().rfind(*full, 0) != 0) return static_cast<ssize_t>(n);
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const std::size_t taken = std::min(n, room);
    room -= taken;
    return static_cast<ssize_t>(taken);
}

}  // namespace

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

DiskFull::DiskFull(const std::string& folder, std::size_t roomLeft) {
    full = new std::string(std::filesystem::canonical(folder).string() + "/");
    room = roomLeft;
}
DiskFull::~DiskFull() {
    delete full;
    full = nullptr;
}

}  // namespace vc::test

// Defined in the test binary, these take the place of the C library's for every caller in it.
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static const auto next = vc::test::real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t m = vc::test::allowed(fd, n);
    return m < 0 ? -1 : next(fd, buf, static_cast<size_t>(m));
}
extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    static const auto next = vc::test::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t m = vc::test::allowed(fd, n);
    return m < 0 ? -1 : next(fd, buf, static_cast<size_t>(m), at);
}
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    static const auto next = vc::test::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    const ssize_t m = vc::test::allowed(fd, n);
    return m < 0 ? -1 : next(fd, buf, static_cast<size_t>(m), at);
}
