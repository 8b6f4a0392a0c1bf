// The signing and decryption family: a work copy of the set, a selection
// when the core context names none, the token login or password entry, one
// core call pointed at the work copy, and on success the proved set back in
// the host's set so that later calls need no prompt. The key is never
// decrypted here: the crypto core gets the encrypted key and the password.
#pragma once

#include "media/status_bar.h"
#include "outside/TarvoCM.h"
#include "tarvoif.h"

#include <cstdint>
#include <functional>

namespace tarvo {

// How one member of the family differs from the others.
struct SigningMember {
    const char* nullText;   // logged for a missing core context
    const char* cancelText; // logged when the password entry is cancelled
    std::uint32_t mediaFlags;
    bool login;        // tokens and USIMs are logged into first
    bool validityTest; // prompt when the password is not valid (else when it is empty)
    bool wholeText;    // a typed password is kept whole (else at most 32 bytes)
    bool coreResult;   // the export gives the core's result (else 0 or -1)
};

extern const SigningMember SignDataMember;
extern const SigningMember SignFileMember;
extern const SigningMember DecryptDataMember;
extern const SigningMember SignNotEncodeMember;
extern const SigningMember CmsSignMember;

// The core call, made with the core context pointed at the work copy; the
// core's result.
using CoreCall = std::function<int(CryptoCoreContext*, CertKeySetBlock& work)>;

// The common body: -1 when the core never ran, else the core's result
// (mapped to 0 or -1 unless the member gives the core's own).
int RunSigningMember(CStatusBar* progress, const SigningMember& member, CryptoCoreContext* core,
                     const PasswordValue* given, const CoreCall& call);

// The body of the three SignData exports; identity gives the hashed
// registration number after the signature.
int SIGN_DATA_FUNC(CStatusBar* progress, CryptoCoreContext* core, const PasswordValue* given,
                   const CertBlob* data, CertBlob* out, bool identity, const char* number, int rOption,
                   CertBlob* hashOut);

// Points a core context at a chosen set: 0, or -1.
int PresetContext(CryptoCoreContext* core, CertKeySetBlock* set);

} // namespace tarvo
