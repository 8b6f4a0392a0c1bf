#include "operations/selection/typed_password.h"

#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "foundation/upcalls.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "media/upcalls.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

// The key again in the current form. A key-management-only row holds that
// pair in its signing block, so it is not written under the signing names.
void StoreInCurrentForm(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& row,
                        const std::uint8_t* plain, std::uint32_t plainLength, KeyRandomInfo& random,
                        const char* password) {
    random.kind = TV_R_PRESENT;
    std::uint8_t fresh[sizeof(row.sign.privateKey)];
    std::uint32_t freshLength = sizeof(fresh);
    if (cert_EncryptPriKey(plain, plainLength, &random, password, fresh, &freshLength) != 0 ||
        freshLength > sizeof(row.sign.privateKey))
        return;
    std::memcpy(row.sign.privateKey, fresh, freshLength);
    row.sign.privateKeyLength = freshLength;
    if (row.keySetKind != TV_KEYSET_KM_ONLY)
        CallUpcall(&SelectionUpcalls::writeSigningItems, -1, engine, owner, row);
}

void KeepPassword(PasswordValue& field, const char* password) {
    if (Settings.passwordEncryption) {
        cert_GetEncryptedPassword(password, &field);
        return;
    }
    PasswordValue typed{};
    ScopedWipe wipeTyped(typed);
    std::snprintf(reinterpret_cast<char*>(typed.bytes), sizeof(typed.bytes), "%s", password);
    CopyPasswordValue(&field, &typed);
}

} // namespace

int TakeTypedPassword(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& row,
                      const char* password) {
    SecretBuffer<sizeof(row.sign.privateKey), std::uint8_t> plain;
    std::uint32_t plainLength = plain.size();
    KeyRandomInfo random{};
    ScopedWipe wipeRandom(random);
    const int failed = DecryptPriKey(row.sign.privateKey, row.sign.privateKeyLength, password, plain.data(),
                                     &plainLength, &random);
    if (failed) return failed;
    if (random.kind == TV_R_OLD_FORM)
        StoreInCurrentForm(engine, owner, row, plain.data(), plainLength, random, password);
    KeepPassword(row.sign.password, password);
    return 0;
}

int WriteSigningItems(SelectionEngine&, CStatusBar* owner, SD_API_CONTEXT_NEW& row) {
    if (row.keySetKind != TV_KEYSET_KM_ONLY) {
        MediaIoTarget target{owner, &row};
        return WriteToMedia(&target, SignItemList, kMediaWriteNamed, 0);
    }
    auto copy = MakeContextCopy(row);
    if (HoldsPair(row.sign)) {
        copy->km.privateKeyLength = row.sign.privateKeyLength;
        std::memcpy(copy->km.privateKey, row.sign.privateKey, sizeof(copy->km.privateKey));
        copy->km.certificateLength = row.sign.certificateLength;
        std::memcpy(copy->km.certificate, row.sign.certificate, sizeof(copy->km.certificate));
    }
    if (!HoldsPair(copy->km)) return -1;
    MediaIoTarget target{owner, copy.get()};
    return WriteToMedia(&target, KmItemList, kMediaWriteNamed, 0);
}

} // namespace tarvo
