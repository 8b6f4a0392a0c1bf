// Session library stand-in: development only.
#include <cstdlib>

extern "C" void __cdecl tv_sm_MemFree(void* p) {
    std::free(p);
}
