#include "media/token/token_read.h"

#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "media/sets/set_parts.h"
#include "media/texts.h"
#include "outside/TarvoCM.h"

#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

// The token index: the two digits after "HSM" in the set name.
int TokenIndex(const char* name) {
    const char* p = std::strstr(name, "HSM");
    if (!p) return 0;
    char digits[3] = {p[3], p[3] ? p[4] : '\0', '\0'};
    return std::atoi(digits);
}

// Runs a core read over the items that have buffers, through a request that
// is wiped after it. arrived tells whether the first item came, even when
// the read failed later.
template <typename Read> int ReadItems(MediaItemPart* part, Read read, bool* arrived = nullptr) {
    return ReadFittingItems(
        *part, [part](int i) { return part->buffers[i] != nullptr; },
        [&](ItemBatch& items) {
            std::uint8_t* buffers[kMediaMaxItems] = {};
            for (int i = 0; i < items.count; ++i) buffers[i] = static_cast<std::uint8_t*>(items.buffers[i]);
            TokenLibRequest request;
            ScopedWipe wipe(request);
            SecureZero(&request, sizeof(request));
            const int result = read(&request, items.names, buffers, items.lengths);
            if (arrived) *arrived = items.count > 0 && items.lengths[0] != 0;
            return result;
        });
}

int ReadTokenSet(MediaIoTarget* target, const char* const* items, std::uint32_t operation, const char* who,
                 const char* failure, CStatusBar* holder, const char* progressText,
                 int (*read)(MediaItemPart*, int), int slot) {
    if (!target || !target->context) {
        CAnsiString text;
        text.Format("%s, context is null", who);
        return ReportFailure(kCompInterface, kErrMissingArgument, text), -1;
    }
    SD_API_CONTEXT_NEW& context = *target->context;
    MediaRequest request;
    ScopedWipe wipeRequest(request);
    MEDIA_init_request(&request, context.sign.medium);
    request.operation = operation;
    request.caId = context.caId;
    request.position = context.position;
    const CAnsiString location = LocationOf(context.sign);
    if (const char* name = location.GetBuffer())
        CopyTextField(request.items.name, sizeof(request.items.name), name, kMapNameMax);
    ItemField fields[kMediaMaxItems];
    if (!AddContextItems(request.items, context, items, fields)) return -1;
    if (holder) holder->Show(progressText, nullptr);
    const int result = read(&request.items, slot);
    if (holder) holder->Close();
    StoreReadLengths(context, request.items, fields);
    if (result != 0 && NothingRead(request.items, fields)) LogErrorReport(kCompInterface, result, failure);
    return result;
}

int HsmReadSlot(MediaItemPart* part, int) {
    return hsm_read(part);
}

} // namespace

int hsm_read(MediaItemPart* part) {
    const int index = TokenIndex(part->name);
    const int result = ReadItems(part, [index](TokenLibRequest* request, const char* const* names,
                                               std::uint8_t** buffers, std::uint32_t* lengths) {
        return cert_HSM_read(request, index, names, buffers, lengths);
    });
    if (result == 0) return 0;
    LogErrorReport(kCompStorage, 0, "hsm_read");
    return -1;
}

int usim_read(MediaItemPart* part, int slot) {
    bool arrived = false;
    const int result = ReadItems(
        part,
        [slot](TokenLibRequest* request, const char* const* names, std::uint8_t** buffers,
               std::uint32_t* lengths) { return cert_USIM_read(request, slot, names, buffers, lengths); },
        &arrived);
    if (result == 0) return 0;
    if (result == TV_P11_USIM_CANCELLED)
        LastErrorCode = kErrCancelled;
    else
        LastErrorCode = arrived ? 1 : kErrNoCertificate;
    return -1;
}

int ReadFromHSM(MediaIoTarget* target, const char* const* items, std::uint32_t operation, int showProgress) {
    CStatusBar* holder = showProgress == 1 && target ? target->progress : nullptr;
    const char* text = EnglishMode() ? "Reading Information from HSM in PKCS#11...  "
                                     : "보안토큰에서 인증서 정보를 읽어오고 있습니다...";
    return ReadTokenSet(target, items, operation, "ReadFromHSM", "read from hsm error", holder, text,
                        HsmReadSlot, 0);
}

int ReadFromUSIM(MediaIoTarget* target, int slot, const char* const* items, std::uint32_t operation) {
    return ReadTokenSet(target, items, operation, "ReadFromUSIM", "read from usim error", nullptr, nullptr,
                        usim_read, slot);
}

int DeleteFromHSM(const SD_API_CONTEXT_NEW* context) {
    if (!context) return -1;
    const std::uint32_t length = context->sign.privateKeyLength <= sizeof(context->sign.privateKey)
                                     ? context->sign.privateKeyLength
                                     : 0;
    return cert_HSM_ObjectManager(context->sign.privateKey, length, "D", nullptr, nullptr);
}

} // namespace tarvo
