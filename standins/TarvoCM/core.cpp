// Crypto core stand-in: development only.
#include <cstdlib>

extern "C" void __cdecl cert_MemFree(void* p) {
    std::free(p);
}
