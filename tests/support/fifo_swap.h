#pragma once
// A pipe swapped in under a name right after the program looked at it, as another local user
// racing the program could: while one lives, the first lstat() of the test binary on that name
// answers for what was there, then a pipe takes its place. An open of that pipe without
// O_NONBLOCK waits for the other end for ever; release() opens the other end, so that a test
// that caught such a wait can still end.

#include <string>

namespace vc::test {

class FifoSwap {
public:
    explicit FifoSwap(const std::string& path);
    ~FifoSwap();
    FifoSwap(const FifoSwap&) = delete;
    FifoSwap& operator=(const FifoSwap&) = delete;

    bool swapped() const;
    void release();
};

}  // namespace vc::test
