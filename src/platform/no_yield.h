#pragma once
// The check of the yield rule (events.h): which yields it stops, and what a scope says of itself.
// It needs nothing else of the event loop, so the database's transactions carry it too.

namespace vc {

// Marks the scope of a handler that must not yield (a write half done, a table being refilled,
// a transaction open): a yield inside it stops the program with this reason and those of the
// scopes around it. The check is built in the debug and test builds (NDEBUG not defined, or
// VARCANTO_YIELD_CHECKS); elsewhere NoYield costs nothing.
class NoYield {
public:
#if !defined(NDEBUG) || defined(VARCANTO_YIELD_CHECKS)
    static constexpr bool checked = true;
    explicit NoYield(const char* reason) noexcept;
    ~NoYield();
    // Called at every yield: aborts with the reasons when a marked scope is open.
    static void check() noexcept;
#else
    static constexpr bool checked = false;
    explicit NoYield(const char*) noexcept {}
    static void check() noexcept {}
#endif
    NoYield(const NoYield&) = delete;
    NoYield& operator=(const NoYield&) = delete;

private:
#if !defined(NDEBUG) || defined(VARCANTO_YIELD_CHECKS)
    const char* reason_;
    NoYield* outer_;
#endif
};

}  // namespace vc
