// Pieces shared by the set readers and writers.
#pragma once

#include "foundation/ansi_string.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "outside/TarvoCM.h"

#include <cstdint>

namespace tarvo {

inline constexpr std::uint32_t kPlainKeySize = 1536;
inline constexpr std::uint32_t kKeyFieldSize = sizeof(CertKeySetBlock::privateKey);
inline constexpr std::uint32_t kCertFieldSize = sizeof(CertKeySetBlock::certificate);
inline constexpr std::uint32_t kRandomSize = sizeof(KeyRandomInfo::r);
inline constexpr char kRandomItem[] = "emp01";

// The keys a write sends, re-protected or as the context holds them; wiped
// when they go.
struct KeyBuffers {
    std::uint8_t sign[kKeyFieldSize];
    std::uint32_t signLength;
    std::uint8_t km[kKeyFieldSize];
    std::uint32_t kmLength;
    KeyBuffers();
    ~KeyBuffers();
    KeyBuffers(const KeyBuffers&) = delete;
    KeyBuffers& operator=(const KeyBuffers&) = delete;
};

// The context field an item name reads into or writes from; key-management
// items of a signing-only set have none.
struct ItemField {
    std::uint8_t* data = nullptr;
    std::uint32_t* length = nullptr;
    std::uint32_t capacity = 0;
    bool isDn = false;
};
ItemField FieldFor(SD_API_CONTEXT_NEW& context, const char* item);
// Adds the list's items to a read request, fields[i] for item i; false when
// the list does not fit.
bool AddContextItems(MediaItemPart& part, SD_API_CONTEXT_NEW& context, const char* const* items,
                     ItemField* fields);
// Stores the lengths read; a "dn" length ends the subject DN.
void StoreReadLengths(SD_API_CONTEXT_NEW& context, const MediaItemPart& part, const ItemField* fields);
// No key or certificate arrived in this read (what the context held
// before does not count).
bool NothingRead(const MediaItemPart& part, const ItemField* fields);
// The block's folder, map or token set name.
CAnsiString LocationOf(const CertKeySetBlock& block);

// The certificate of a block as the core takes it.
CertBlob CertificateOf(const CertKeySetBlock& block);
// Whether the signing certificate carries identity-verification data; false
// when the core cannot tell.
bool HasIdentityData(const CertKeySetBlock& block, bool* failed = nullptr);

// Stores a typed password in the context's current password: in the core's
// encrypted form when the password-encryption mode is on and encrypt is
// true, else as plain text.
void StoreTypedPassword(PasswordValue& value, const char* text, bool encrypt);

// The wrong-password box of the set readers and writers.
void ShowWrongPasswordBox();

// Old smart cards. The keys of the context, decrypted with its password
// (asked until right or cancelled) and encrypted again in the older form,
// into keys; r receives R. 0, or -1 with the failure reported.
int ProtectForOldCard(SD_API_CONTEXT_NEW& context, KeyBuffers& keys, KeyRandomInfo& r);
// After a read from an old card: reads R and protects the keys in the
// current form again. 0 or -1 (the context then holds no keys).
int RestoreFromOldCard(MediaIoTarget* target, std::uint32_t operation, int showProgress, bool& readAgain,
                       int& extractFailures);

// One dispatch of a single item on map "map00" of a smart card: used for R.
int DispatchRandomRecord(const SD_API_CONTEXT_NEW& context, std::uint32_t operation, const char* label,
                         KeyRandomInfo& r, bool write);

} // namespace tarvo
