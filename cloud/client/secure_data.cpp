// The library's ICCWSecureData: every secret handed to the client, and every
// one it hands back, passes through the platform's data protection for the
// current user under the deployment's entropy.
#include "cloud/client/cloud_client.h"
#include "foundation/deployment.h"
#include "foundation/secret.h"

#include <wincrypt.h>

#include <cstdlib>
#include <cstring>

namespace tarvo::cloud {

namespace {

constexpr DWORD kProtectFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_AUDIT;
// Passed whole, terminating zero included, for sealing and for opening. Blobs sealed under one
// value cannot be opened under another.
const wchar_t kEntropy[] = TARVO_CLOUD_SECRET_ENTROPY;

// A blob of ours: an 8-byte record and a zero-filled buffer of length + 1.
CloudBlob* NewBlob(const BYTE* data, DWORD length) {
    // The extra byte leaves a zero after the data, so text in a blob is terminated although length
    // does not count it.
    auto* bytes = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(length) + 1, 1));
    if (!bytes) return nullptr;
    if (length) std::memcpy(bytes, data, length);
    return new CloudBlob{bytes, length};
}

// Undoes NewBlob: the bytes came from calloc and the record from new, so only blobs made there may
// come here. The caller chooses how much to wipe, at most length + 1.
void ReleaseBlob(CloudBlob* blob, std::size_t wipeLength) {
    if (!blob) return;
    SecureZero(blob->data, wipeLength);
    std::free(blob->data);
    blob->data = nullptr;
    blob->length = 0;
    delete blob;
}

// Seals or opens one blob and returns a new one that the caller must free. Null means a null
// input, a refusal by the platform or an empty result.
CloudBlob* Run(bool protect, const CloudBlob* blob) {
    if (!blob) return nullptr;
    DATA_BLOB in{blob->length, blob->data};
    DATA_BLOB entropy{static_cast<DWORD>(sizeof(kEntropy)),
                      reinterpret_cast<BYTE*>(const_cast<wchar_t*>(kEntropy))};
    DATA_BLOB out{};
    const BOOL done =
        protect ? ::CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, kProtectFlags, &out)
                : ::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, kProtectFlags, &out);
    if (!done) return nullptr;
    CloudBlob* result = out.cbData && out.pbData ? NewBlob(out.pbData, out.cbData) : nullptr;
    if (out.pbData) {
        // After opening, this buffer holds the secret in clear, so it is wiped before it goes back
        // to the system. NewBlob has already taken its copy.
        SecureZero(out.pbData, out.cbData);
        ::LocalFree(out.pbData);
    }
    return result;
}

// The provider has no state: its table is its whole self.
struct SecureData {
    // Must stay the first member: the object is handed out as an ICCWSecureData pointer, and calls
    // find the table at its start.
    const ICCWSecureDataVtbl* vtbl;

    static void* __thiscall Destroy(ICCWSecureData* self, unsigned flags) {
        // The object goes only when the flag asks for it; the returned pointer is then just a
        // value.
        if (flags & TV_CCW_DELETE_OBJECT) delete reinterpret_cast<SecureData*>(self);
        return self;
    }
    static CloudBlob* __thiscall Protect(ICCWSecureData*, const CloudBlob* plain) { return Run(true, plain); }
    static CloudBlob* __thiscall Unprotect(ICCWSecureData*, const CloudBlob* sealed) {
        return Run(false, sealed);
    }
    static void __thiscall Free(ICCWSecureData*, CloudBlob* blob) {
        if (blob) ReleaseBlob(blob, blob->length);
    }
};

const ICCWSecureDataVtbl kSecureDataVtbl = {&SecureData::Destroy, &SecureData::Protect,
                                            &SecureData::Unprotect, &SecureData::Free};

ICCWSecureData* g_secureData = nullptr;

} // namespace

// Made on first use and shared from then on; after ReleaseSecureData the next call makes a new
// one.
ICCWSecureData* GetSecureData() {
    if (!g_secureData) g_secureData = reinterpret_cast<ICCWSecureData*>(new SecureData{&kSecureDataVtbl});
    return g_secureData;
}

void ReleaseSecureData() {
    if (!g_secureData) return;
    ICCWSecureData* provider = g_secureData;
    g_secureData = nullptr;
    provider->vtbl->Destroy(provider, TV_CCW_DELETE_OBJECT);
}

CloudBlob* ProtectSecret(const void* data, std::uint32_t length) {
    // A record on the stack that borrows the caller's bytes. Protect only reads them, so the
    // const_cast changes nothing, and wiping them remains the caller's task.
    CloudBlob plain{static_cast<std::uint8_t*>(const_cast<void*>(data)), length};
    ICCWSecureData* provider = GetSecureData();
    return provider->vtbl->Protect(provider, &plain);
}

CloudBlob* UnprotectSecret(const CloudBlob* sealed) {
    ICCWSecureData* provider = GetSecureData();
    return provider->vtbl->Unprotect(provider, sealed);
}

// Wipes the extra zero byte too and clears the caller's pointer, so a second call does nothing.
void FreeSecureBlob(CloudBlob** blob) {
    if (!blob || !*blob) return;
    ReleaseBlob(*blob, static_cast<std::size_t>((*blob)->length) + 1);
    *blob = nullptr;
}

} // namespace tarvo::cloud
