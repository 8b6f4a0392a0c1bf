// Proving, changing and using certificate passwords and PINs.
#pragma once

#include "foundation/ansi_string.h"
#include "media/sets/set_io.h"
#include "outside/TarvoCM.h"

#include <cstddef>
#include <cstdint>

namespace tarvo {

// The body of DecryptPriKey, and the same with an explicit password length.
int OpenPrivateKey(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                   uint32_t* plainLength, KeyRandomInfo* r);
int DecryptPriKeyWithPassLen(const uint8_t* key, uint32_t keyLength, const char* password,
                             uint32_t passwordLength, uint8_t* plain, uint32_t* plainLength,
                             KeyRandomInfo* r);

// The block's key under its new password, which becomes the current one.
// Non-zero on success; on failure both password fields are zeroed.
int ReencryptPrivateKey(CertKeySetBlock* block);
// The local callback of a password change: re-encrypts by key-set kind and
// writes the set back. 1 or 0.
int ChangePasswordCallback(MediaIoTarget* target, int unused);
// Proves the block's password, asking for it when the block holds none.
// 1 proved, 0 not.
int VerifyPassword(CertKeySetBlock* block);
// Proves that a resident registration number belongs to the set's
// certificate through its identity value. 1 or 0.
int Identify(SD_API_CONTEXT_NEW* context, const char* number);

// Stores a typed password in a block's password field: the core's encrypted
// form in password-encryption mode, else at most 32 bytes of text.
void StorePasswordText(PasswordValue& field, const char* text);

// The longest password text the core takes.
inline constexpr std::size_t kPasswordTextLimit = 32;

// The caller's password when it gave one, else the typed one; false with
// 2501 reported for who when the prompt was cancelled.
bool PasswordOrPrompt(const char* given, CAnsiString& typed, const char* who);

// The resident registration number prompt: 1 with the number (the caller
// wipes it), else cancelled.
int AskRegistrationNumber(CAnsiString& number);

} // namespace tarvo
