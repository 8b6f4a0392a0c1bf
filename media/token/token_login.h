// PKCS#11 security tokens and mobile USIMs have no media driver: the crypto
// core talks to them through a driver module; the library names the driver,
// supplies the PIN and tells the user what the token answered.
#pragma once

#include "media/status_bar.h"
#include "outside/TarvoCM.h"

#include <windows.h>

#include <cstdint>

namespace tarvo {

// Token flag word masks.
inline constexpr std::uint32_t kTokenNeedsDriver = 0xF0000000u;
inline constexpr std::uint32_t kTokenNeedsPin = 0x020F0000u;
inline constexpr std::uint32_t kTokenPinFinal = 0x00100000u;
inline constexpr std::uint32_t kTokenPinRetry = 0x02000000u;
// The whole words the library logs in with; the caller's PIN is the last try.
inline constexpr std::uint32_t kTokenDriverOnly = 0x10000000u;
inline constexpr std::uint32_t kTokenDriverPin = 0x22000000u;
inline constexpr std::uint32_t kTokenCallersPin = kTokenDriverPin | kTokenPinFinal;

inline constexpr int kDriverNameSize = 260;

// The accredited root's certificate, one PEM text without line breaks.
extern const char NationalRootCertificate[];

// Error codes of the token login.
enum TokenError : int {
    kErrTokenWrongPin = 8160,
    kErrTokenPinLength = 8162,
    kErrTokenLocked = 8164,
    kErrTokenTwins = 7101,
};

// The driver choice into driver (kDriverNameSize bytes): 0, or -1.
int hsm_SelectDlg(char* driver, HWND parent);
// The token PIN into pin: 0, or -1 cancelled.
int hsm_PinSetting(PasswordValue* pin, HWND parent);
// Logs in to a token: 0, -1, or another core result passed on.
int HSM_CHECK(char* driver, PasswordValue* pin, std::uint32_t flags, HWND parent, CStatusBar* progress);
// Logs in to a USIM: 0 or -1.
int USIM_CHECK(char* driver, PasswordValue* pin, std::uint32_t flags, HWND parent, void* unused);

// The trusted-token check of a chosen driver; it only records trust.
void CheckTrustedToken(const char* driver, const char* signatureToken, const char* programs, int installed);

} // namespace tarvo
