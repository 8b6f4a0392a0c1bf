// Every stand-in links the C++ runtime statically, and that runtime keeps a
// reserve for exceptions thrown when memory runs out, freed only when asked.
// Hosts load and unload these modules, so each one asks as it goes.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
struct ReleaseRuntimeReserve {
    ~ReleaseRuntimeReserve() { __gnu_cxx::__freeres(); }
} releaseRuntimeReserve;
} // namespace
