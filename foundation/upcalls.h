// Calls that go upward. A lower layer that needs something of a layer above
// it (a driver asks for a PIN, the selection window rescans) declares a table
// of function pointers, a plain struct; the upper layer installs its entries
// when the library loads, and a test may put other entries in their place for
// a while. The table starts out all null, so an entry is called through
// CallUpcall, which answers for an absent one.
#pragma once

#include <utility>

namespace tarvo {

// The installed table of type Table. Zero-initialised before anything runs,
// so reading it at any time is safe.
template <typename Table> inline Table installedUpcalls{};

template <typename Table> Table& Upcalls() {
    return installedUpcalls<Table>;
}

template <typename Table> void InstallUpcalls(const Table& table) {
    installedUpcalls<Table> = table;
}

// Calls an entry of the installed table; an absent entry gives absent, the
// failure its caller already handles (a cancelled prompt, no window, a
// failed decryption), never a call through null.
template <typename Table, typename Result, typename... Params, typename... Args>
Result CallUpcall(Result (*Table::*entry)(Params...), Result absent, Args&&... args) {
    const auto call = Upcalls<Table>().*entry;
    return call ? call(std::forward<Args>(args)...) : absent;
}
template <typename Table, typename... Params, typename... Args>
void CallUpcall(void (*Table::*entry)(Params...), Args&&... args) {
    if (const auto call = Upcalls<Table>().*entry) call(std::forward<Args>(args)...);
}

// Puts other entries in place until the scope ends, then restores the table
// as it was.
template <typename Table> class ReplacedUpcalls {
public:
    explicit ReplacedUpcalls(const Table& replacement) : saved_(installedUpcalls<Table>) {
        installedUpcalls<Table> = replacement;
    }
    ReplacedUpcalls(const ReplacedUpcalls&) = delete;
    ReplacedUpcalls& operator=(const ReplacedUpcalls&) = delete;
    ~ReplacedUpcalls() { installedUpcalls<Table> = saved_; }

private:
    Table saved_;
};

} // namespace tarvo
