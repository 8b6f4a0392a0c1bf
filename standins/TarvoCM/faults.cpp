// Failures on purpose that tests ask for, beyond the fault of the home folder.
#include "internal.h"

namespace cm {

namespace {

// A call that fails once after n more good ones; -1: none asked for.
struct FailureAfter {
    int goodBefore = -1;
    bool Due() {
        if (goodBefore < 0) return false;
        if (goodBefore-- > 0) return false;
        return true;
    }
};

FailureAfter g_hash;
FailureAfter g_confirmation;

} // namespace

bool HashFaultDue() {
    return g_hash.Due();
}

bool ConfirmationFaultDue() {
    return g_confirmation.Due();
}

} // namespace cm

// The digest after n more good ones fails once; -1 takes the request back.
extern "C" void __cdecl dev_CoreFailHashAfter(int n) {
    cm::g_hash.goodBefore = n;
}

// The CA's confirmation after n more good ones fails once, as when the CA
// stops answering before it confirms; -1 takes the request back.
extern "C" void __cdecl dev_CoreFailConfirmAfter(int n) {
    cm::g_confirmation.goodBefore = n;
}
