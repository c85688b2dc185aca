#include "support/fifo_swap.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test {
namespace {
std::string* watched = nullptr;
bool done = false;
int otherEnd = -1;
}  // namespace

FifoSwap::FifoSwap(const std::string& path) {
    watched = new std::string(path);
    done = false;
}

FifoSwap::~FifoSwap() {
    if (otherEnd >= 0) ::close(otherEnd);
    otherEnd = -1;
    delete watched;
    watched = nullptr;
}

bool FifoSwap::swapped() const { return done; }

// Opened for reading and writing, a pipe never waits, and ends the waits at both of its ends.
void FifoSwap::release() {
    if (otherEnd < 0) otherEnd = ::open(watched->c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace vc::test

// Defined in the test binary, this lstat takes the place of the C library's for every caller in it.
extern "C" int lstat(const char* path, struct stat* st) {
    using Lstat = int (*)(const char*, struct stat*);
    static const auto real = reinterpret_cast<Lstat>(dlsym(RTLD_NEXT, "lstat"));
    const int rc = real(path, st);
    if (vc::test::watched && !vc::test::done && *vc::test::watched == path) {
        vc::test::done = true;
        ::unlink(path);
        ::mkfifo(path, 0666);
    }
    return rc;
}
