// The operation runner: every selection and every certification-authority
// operation runs through it. It builds the engine around a work copy of the
// caller's context, lets the per-operation selection choose and prove a set,
// runs the operation's callback, confirms and places the CA result, and hands
// the chosen or changed set back to the caller only on success.
#pragma once

#include "media/sets/set_io.h"
#include "media/status_bar.h"
#include "operations/scan/engine_context.h"
#include "tarvoif.h"

#include <windows.h>

#include <cstdint>

namespace tarvo {

// A CA call of the crypto core: (result context, progress window or null)
// gives a result handle, 0 for failure.
using CaCall = std::uint32_t(__cdecl*)(SD_API_CONTEXT_NEW*, void*);
// A local routine: (target, 0) gives non-zero for success.
using LocalCall = int (*)(MediaIoTarget*, int);

struct RunnerCallback {
    CaCall ca = nullptr;
    LocalCall local = nullptr;
    bool none() const { return !ca && !local; }
};

// The runner of the 6,144-byte form: the host's block is copied back whatever
// the result. 1 or 0.
int CermanagerCALL(CStatusBar* progress, CertKeySetBlock* block, std::uint32_t operationWord,
                   std::uint32_t mediaFlags, RunnerCallback callback = {});
// The runner proper. 1 or 0 with LastErrorCode set by the failing step.
int CertManagerCALL_V2(CStatusBar* progress, SD_API_CONTEXT_NEW* context, std::uint32_t operationWord,
                       std::uint32_t mediaFlags, RunnerCallback callback = {});
// Runs the per-operation selection and hands its set to the result context:
// 0, or a negative step.
int DispatchCertOperation(CStatusBar* progress, CertEngineContext* engine);
// What the runner goes on with after a CA call.
int ConfirmCertManager(std::uint32_t handle, std::uint32_t operationWord);
// The password change of a caller's context with the given old and new values.
int ChangePasswdExt(CStatusBar* progress, SD_API_CONTEXT_NEW* context, const PasswordValue* oldValue,
                    const PasswordValue* newValue);

// The media flags a context's named medium fixes.
std::uint32_t MediaFlagsForMedium(std::uint8_t medium);

} // namespace tarvo
