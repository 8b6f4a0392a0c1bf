#include "operations/scan/engine_context.h"

#include "foundation/records.h"
#include "foundation/secret.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "media/token/driver_list.h"
#include "media/token/token_login.h"
#include "media/token/token_read.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "operations/scan/scan.h"
#include "ui/selection/cert_rows.h"

#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

const char* const* ItemsFor(SetItems items, bool older) {
    switch (items) {
    case SetItems::kKm:
        return older ? OldKmItemList : KmItemList;
    case SetItems::kFull:
        return older ? OldFullItemList : FullItemList;
    case SetItems::kSign:
    default:
        return older ? OldSignItemList : SignItemList;
    }
}

bool HoldsPair(const CertKeySetBlock& block) {
    return block.privateKeyLength != 0 && block.certificateLength != 0;
}

} // namespace

void WipePasswords(CertKeySetBlock& block) {
    SecureZero(&block.password, sizeof(block.password));
    SecureZero(&block.newPassword, sizeof(block.newPassword));
}

CertEngineContext::CertEngineContext(SD_API_CONTEXT_NEW* resultContext, std::uint32_t word,
                                     std::uint32_t flags) {
    std::memset(&workCopy, 0, sizeof(workCopy));
    if (!resultContext) {
        ownResult_ = MakeContext();
        resultContext = ownResult_.get();
    }
    result = resultContext;
    work = &workCopy;
    operationWord = word;
    scanFlags = flags;
}

// The engine goes back to the heap with its sets: their passwords and the
// card's PIN must not stay in the freed bytes.
CertEngineContext::~CertEngineContext() {
    ReleaseCertSetList(this);
    SecureZero(&workCopy, sizeof(workCopy));
}

int CertEngineContext::ReadSet(CStatusBar* owner, SD_API_CONTEXT_NEW& context, SetItems items,
                               bool olderLayout, SetReadRoute route, const char* operationText) {
    MediaIoTarget target{owner, &context};
    const char* const* list = ItemsFor(items, olderLayout);
    switch (route) {
    case SetReadRoute::kDisk:
        return ReadFromMedia(&target, list, kMediaReadRows, 0);
    case SetReadRoute::kToken:
        return ReadFromHSM(&target, list, kMediaReadNamed, 1);
    case SetReadRoute::kUsim:
        return ReadFromUSIM(&target, operationText && *operationText ? std::atoi(operationText) : 0, list,
                            kMediaReadNamed);
    case SetReadRoute::kOther:
    default:
        return ReadFromMedia(&target, list, kMediaReadNamed, 1);
    }
}

int CertEngineContext::WriteSigningItems(CStatusBar* owner, SD_API_CONTEXT_NEW& context) {
    if (context.keySetKind != TV_KEYSET_KM_ONLY) {
        MediaIoTarget target{owner, &context};
        return WriteToMedia(&target, SignItemList, kMediaWriteNamed, 0);
    }
    // A key-management-only row carries its pair in the signing block; on the
    // medium it belongs under the key-management names, never the signing ones.
    auto copy = MakeContextCopy(context);
    if (HoldsPair(context.sign)) {
        copy->km.privateKeyLength = context.sign.privateKeyLength;
        std::memcpy(copy->km.privateKey, context.sign.privateKey, sizeof(copy->km.privateKey));
        copy->km.certificateLength = context.sign.certificateLength;
        std::memcpy(copy->km.certificate, context.sign.certificate, sizeof(copy->km.certificate));
    }
    if (!HoldsPair(copy->km)) return -1;
    MediaIoTarget target{owner, copy.get()};
    return WriteToMedia(&target, KmItemList, kMediaWriteNamed, 0);
}

int CertEngineContext::DecryptKey(const std::uint8_t* key, std::uint32_t keyLength, const char* password,
                                  std::uint8_t* plain, std::uint32_t* plainLength, KeyRandomInfo* r) {
    return DecryptPriKey(key, keyLength, password, plain, plainLength, r);
}

int CertEngineContext::LoginToken() {
    return HSM_CHECK(workCopy.sign.driverModule, &workCopy.sign.password, kTokenDriverOnly, nullptr,
                     progress);
}

int CertEngineContext::ScanMedium(CStatusBar* owner, HWND dialog) {
    return ScanningCertSetName(owner ? owner : progress, this, 0, dialog);
}

int CertEngineContext::ScanUsim(CStatusBar* owner, HWND dialog) {
    return ScanUsimToken(owner ? owner : progress, this, 0, dialog);
}

int CertEngineContext::UsimDrivers(char* firstModule, std::size_t size) {
    HsmDriverList drivers;
    drivers.usimMode = 1;
    TokenDriverChoice choice;
    const int count = LoadDriverList(drivers, choice);
    if (firstModule && size) CopyTextField(firstModule, size, choice.name.GetBuffer());
    return count;
}

void FreeCertSetList(CertSetNode* head) {
    while (head) {
        CertSetNode* next = head->next;
        FreeCertSetNode(head);
        head = next;
    }
}

int ReleaseCertSetList(CertEngineContext* engine) {
    if (!engine) return 0;
    FreeFileList(&engine->fileList);
    FreeCertSetList(engine->list);
    engine->list = nullptr;
    engine->selected = nullptr;
    return 0;
}

CertSetNode* AppendCertSetNode(CertEngineContext& engine, std::uint8_t medium, const char* location,
                               const char* dn, std::uint32_t caId, std::uint32_t position,
                               std::uint32_t kind) {
    CertSetNode* node = NewCertSetNode();
    node->medium = medium;
    node->location = DupText(location);
    node->subjectDn = dn && *dn ? DupText(dn) : nullptr;
    node->caId = caId;
    node->position = position;
    node->keySetKind = kind;
    CertSetNode** tail = &engine.list;
    CertSetNode* previous = nullptr;
    while (*tail) {
        previous = *tail;
        tail = &(*tail)->next;
    }
    node->previous = previous;
    *tail = node;
    return node;
}

} // namespace tarvo
