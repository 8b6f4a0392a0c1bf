#include "media/sets/set_io.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/card/card_label.h"
#include "media/disk/disk_checks.h"
#include "media/sets/set_parts.h"
#include "media/texts.h"

#include <cstring>
#include <memory>

namespace tarvo {

const char* const SignItemList[] = {"dn", "signcert", "signkey", nullptr};
const char* const KmItemList[] = {"dn", "kmcert", "kmkey", nullptr};
const char* const FullItemList[] = {"dn", "signcert", "signkey", "kmcert", "kmkey", nullptr};
const char* const OldSignItemList[] = {"dn", "g_sigcert", "g_sigkey", nullptr};
const char* const OldKmItemList[] = {"dn", "g_kmcert", "g_kmkey", nullptr};
const char* const OldFullItemList[] = {"dn", "g_sigcert", "g_sigkey", "g_kmcert", "g_kmkey", nullptr};

const char* const* ItemListForKind(std::uint32_t kind) {
    if (kind == TV_KEYSET_KM_ONLY) return KmItemList;
    if (kind == TV_KEYSET_BOTH || kind == TV_KEYSET_UNKNOWN) return FullItemList;
    return SignItemList;
}

KeyBuffers::KeyBuffers() {
    SecureZero(this, sizeof(*this));
}

KeyBuffers::~KeyBuffers() {
    SecureZero(this, sizeof(*this));
}

CertBlob CertificateOf(const CertKeySetBlock& block) {
    const std::uint32_t length = block.certificateLength <= kCertFieldSize ? block.certificateLength : 0;
    return CertBlob{length, const_cast<std::uint8_t*>(block.certificate)};
}

bool HasIdentityData(const CertKeySetBlock& block, bool* failed) {
    const CertBlob certificate = CertificateOf(block);
    int present = 0;
    const bool ok = certificate.length && cert_Get_VID_Information(&certificate, &present) == 0;
    if (failed) *failed = !ok;
    return ok && present != 0;
}

void StoreTypedPassword(PasswordValue& value, const char* text, bool encrypt) {
    SecureZero(&value, sizeof(value));
    if (!text) return;
    if (encrypt && Settings.passwordEncryption && cert_GetEncryptedPassword(text, &value) == 0) return;
    PasswordValue plain;
    ScopedWipe wipe(plain);
    SecureZero(&plain, sizeof(plain));
    CopyTextField(reinterpret_cast<char*>(plain.bytes), sizeof(plain.bytes), text);
    SecureZero(&value, sizeof(value));
    CopyPasswordValue(&value, &plain);
}

void ShowWrongPasswordBox() {
    ShowMediaBox({"인증서(전자서명) 비밀번호가 올바르지 않습니다.", "Wrong signature password is entered"},
                 {"인증서 비밀번호 입력", "check input"}, MB_OK | MB_ICONSTOP);
}

namespace {

struct ProgressWords {
    const char* korean;
    const char* english;
};

// The medium's word in progress texts; null for media without one.
ProgressWords WordsFor(std::uint32_t medium, bool writing) {
    switch (medium) {
    case TV_MEDIUM_SMARTCARD:
        return {writing ? "스마트카드의 " : "스마트카드에서 ", "SmartCard ... "};
    case TV_MEDIUM_DISKETTE:
        return {writing ? "이동디스크의 " : "이동디스크에서 ", "Removable ... "};
    case TV_MEDIUM_HARDDISK:
        return {writing ? "하드디스크의 " : "하드디스크에서 ", "HardDisk ... "};
    case TV_MEDIUM_USBKEY:
        return {writing ? "USB키의 " : "USB키에서 ", "USB-KEY ... "};
    default:
        if (medium > TV_MEDIUM_REMOVABLE && medium <= 255)
            return {writing ? "이동매체의 " : "이동매체의  ", "Removable Media ... "};
        return {nullptr, nullptr};
    }
}

CAnsiString ProgressText(std::uint32_t medium, bool writing) {
    const ProgressWords words = WordsFor(medium, writing);
    CAnsiString text;
    if (EnglishMode()) {
        text = writing ? "Updating Information of " : "Reading Information from ";
        text += words.english;
    } else {
        text = words.korean;
        text += writing ? "정보를 변경하고 있습니다..." : "정보를 읽어오고 있습니다...";
    }
    return text;
}

// Shows progress for the length of a scope when asked and a holder is given.
class ProgressScope {
public:
    ProgressScope(CStatusBar* holder, bool show, const char* text) : holder_(show ? holder : nullptr) {
        if (holder_) holder_->Show(text, nullptr);
    }
    ~ProgressScope() { Close(); }
    void Close() {
        if (holder_) holder_->Close();
        holder_ = nullptr;
    }

private:
    CStatusBar* holder_;
};

std::uint32_t Clamp(std::uint32_t length, std::uint32_t capacity) {
    return length <= capacity ? length : 0;
}

// The request of a set read or write: medium, operation, CA, position,
// folder or map name and the list's items.
void PrepareRequest(MediaRequest& request, SD_API_CONTEXT_NEW& context, std::uint32_t operation,
                    std::uint32_t caId, const char* name) {
    MEDIA_init_request(&request, context.sign.medium);
    request.operation = operation;
    request.caId = caId;
    request.position = context.position;
    CopyTextField(request.items.name, sizeof(request.items.name), name, kMapNameMax);
    if (context.sign.medium == TV_MEDIUM_SMARTCARD)
        CopyTextField(request.items.cardPin, sizeof(request.items.cardPin), context.sign.cardPin,
                      kCardPinSize - 1);
}

CAnsiString SubjectOf(const CertKeySetBlock& block) {
    char dn[sizeof(block.subjectDn)] = {};
    std::memcpy(dn, block.subjectDn, sizeof(dn) - 1);
    return CAnsiString(dn);
}

} // namespace

ItemField FieldFor(SD_API_CONTEXT_NEW& context, const char* item) {
    const bool km = context.keySetKind != TV_KEYSET_SIGN_ONLY;
    auto is = [item](const char* a, const char* b) {
        return std::strcmp(item, a) == 0 || std::strcmp(item, b) == 0;
    };
    if (std::strcmp(item, "dn") == 0)
        return {reinterpret_cast<std::uint8_t*>(context.sign.subjectDn), nullptr,
                sizeof(context.sign.subjectDn) - 1, true};
    if (is("signkey", "g_sigkey"))
        return {context.sign.privateKey, &context.sign.privateKeyLength, kKeyFieldSize};
    if (is("signcert", "g_sigcert"))
        return {context.sign.certificate, &context.sign.certificateLength, kCertFieldSize};
    if (km && is("kmkey", "g_kmkey"))
        return {context.km.privateKey, &context.km.privateKeyLength, kKeyFieldSize};
    if (km && is("kmcert", "g_kmcert"))
        return {context.km.certificate, &context.km.certificateLength, kCertFieldSize};
    return {};
}

CAnsiString LocationOf(const CertKeySetBlock& block) {
    char location[sizeof(block.location)] = {};
    std::memcpy(location, block.location, sizeof(location) - 1);
    return CAnsiString(location);
}

bool AddContextItems(MediaItemPart& part, SD_API_CONTEXT_NEW& context, const char* const* items,
                     ItemField* fields) {
    for (const char* const* item = items; item && *item; ++item) {
        const int slot = part.count;
        if (slot >= kMediaMaxItems) return false;
        fields[slot] = FieldFor(context, *item);
        if (!AddMediaItem(part, *item, fields[slot].data, fields[slot].data ? fields[slot].capacity : 0))
            return false;
    }
    return true;
}

void StoreReadLengths(SD_API_CONTEXT_NEW& context, const MediaItemPart& part, const ItemField* fields) {
    for (int i = 0; i < part.count; ++i) {
        if (!fields[i].data) continue;
        const std::uint32_t length = part.lengths[i] <= fields[i].capacity ? part.lengths[i] : 0;
        if (fields[i].isDn)
            context.sign.subjectDn[length] = '\0';
        else
            *fields[i].length = length;
    }
}

bool NothingRead(const MediaItemPart& part, const ItemField* fields) {
    for (int i = 0; i < part.count; ++i)
        if (fields[i].data && !fields[i].isDn && part.lengths[i] && part.lengths[i] <= fields[i].capacity)
            return false;
    return true;
}

int DispatchRandomRecord(const SD_API_CONTEXT_NEW& context, std::uint32_t operation, const char* label,
                         KeyRandomInfo& r, bool write) {
    MediaRequest request;
    MEDIA_init_request(&request, context.sign.medium);
    ScopedWipe wipe(request);
    request.operation = operation;
    request.caId = TV_CA_OWN;
    request.position = context.position;
    std::strcpy(request.items.name, "map00");
    CopyTextField(request.items.cardPin, sizeof(request.items.cardPin), context.sign.cardPin,
                  kCardPinSize - 1);
    if (write) {
        const std::uint32_t labelLength = static_cast<std::uint32_t>(std::strlen(label));
        AddMediaItem(request.items, "dn", const_cast<char*>(label), labelLength, labelLength);
        AddMediaItem(request.items, kRandomItem, r.r, kRandomSize, Clamp(r.length, kRandomSize));
        return MEDIA_dispatch(&request);
    }
    AddMediaItem(request.items, kRandomItem, r.r, kRandomSize);
    const int result = MEDIA_dispatch(&request);
    if (result == 0) r.length = request.items.lengths[0];
    return result;
}

int WriteToMedia(MediaIoTarget* target, const char* const* items, std::uint32_t operation, int showProgress) {
    if (!target || !target->context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "WriteToMedia, context is null"), -1;
    SD_API_CONTEXT_NEW& context = *target->context;
    KeyRandomInfo r;
    ScopedWipe wipeR(r);
    SecureZero(&r, sizeof(r));
    auto keys = std::make_unique<KeyBuffers>();
    keys->signLength = Clamp(context.sign.privateKeyLength, kKeyFieldSize);
    std::memcpy(keys->sign, context.sign.privateKey, keys->signLength);
    keys->kmLength = Clamp(context.km.privateKeyLength, kKeyFieldSize);
    std::memcpy(keys->km, context.km.privateKey, keys->kmLength);

    const bool card = context.sign.medium == TV_MEDIUM_SMARTCARD;
    // A card delete writes from an empty set that holds only the card PIN.
    ContextOwner blank;
    SD_API_CONTEXT_NEW* source = &context;
    bool oldCard = false;
    if (card && operation == kMediaDelete) {
        blank.reset(new SD_API_CONTEXT_NEW());
        std::memset(blank.get(), 0, sizeof(SD_API_CONTEXT_NEW));
        blank->keySetKind = TV_KEYSET_UNKNOWN;
        blank->sign.medium = context.sign.medium;
        blank->position = context.position;
        std::memcpy(blank->sign.cardPin, context.sign.cardPin, sizeof(blank->sign.cardPin));
        source = blank.get();
        SecureZero(keys.get(), sizeof(KeyBuffers));
    } else if (card) {
        const bool tooLarge =
            IsTooLargeForCard(context.sign.certificate, context.sign.certificateLength) != 0;
        char pin[kCardPinSize] = {};
        ScopedWipe wipePin(pin, sizeof(pin));
        CopyTextField(pin, sizeof(pin), context.sign.cardPin, kCardPinSize - 1);
        oldCard = ICCardCheck(pin) != 0;
        if (oldCard && tooLarge)
            return ReportFailure(kCompInterface, 3998,
                                 "The certificate is not too large you can put on the card."),
                   -1;
        if (oldCard && ProtectForOldCard(context, *keys, r) != 0) return -1;
    }

    SD_API_CONTEXT_NEW& set = *source;
    const CAnsiString subject = SubjectOf(set.sign);
    const std::uint32_t caId = cert_GetCaNameFromDn(subject.IsEmpty() ? "" : subject.GetBuffer(), nullptr);
    const bool disk = IsDiskMedia(set.sign.medium) != 0;
    const CAnsiString location = LocationOf(set.sign);
    const char* name = !disk && operation == kMediaWriteFirstFree ? "map00" : location.GetBuffer();
    MediaRequest request;
    ScopedWipe wipeRequest(request);
    PrepareRequest(request, set, operation, caId, name);
    CAnsiString label;
    MakeCardLabel(subject, label);
    for (const char* const* item = items; item && *item; ++item) {
        ItemField field = FieldFor(set, *item);
        std::uint8_t* data = field.data;
        std::uint32_t length = field.length ? Clamp(*field.length, field.capacity) : 0;
        if (field.isDn) {
            data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(label.GetBuffer()));
            length = static_cast<std::uint32_t>(label.GetLength());
        } else if (data == set.sign.privateKey) {
            data = keys->sign;
            length = keys->signLength;
        } else if (data == set.km.privateKey) {
            data = keys->km;
            length = keys->kmLength;
        }
        if (!AddMediaItem(request.items, *item, data, field.capacity, data ? length : 0)) return -1;
    }

    const CAnsiString progressText = ProgressText(set.sign.medium, true);
    ProgressScope progress(target->progress, showProgress == 1, progressText);
    int result = MEDIA_dispatch(&request);
    if (result == 0 && card && oldCard && (r.kind == TV_R_PRESENT || r.kind == TV_R_OLD_FORM) &&
        HasIdentityData(context.sign))
        result = DispatchRandomRecord(context, operation, label, r, true);
    return result == 0 ? 0 : -1;
}

int ReadFromMedia(MediaIoTarget* target, const char* const* items, std::uint32_t operation,
                  int showProgress) {
    if (!target || !target->context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "ReadFromMedia, context is null"), -1;
    SD_API_CONTEXT_NEW& context = *target->context;
    int extractFailures = 0;
    for (;;) {
        MediaRequest request;
        ScopedWipe wipeRequest(request);
        const CAnsiString location = LocationOf(context.sign);
        PrepareRequest(request, context, operation, context.caId, location);
        ItemField fields[kMediaMaxItems];
        if (!AddContextItems(request.items, context, items, fields)) return -1;
        bool oldCard = false;
        int result;
        {
            const CAnsiString progressText = ProgressText(context.sign.medium, false);
            ProgressScope progress(target->progress, showProgress == 1, progressText);
            if (context.sign.medium == TV_MEDIUM_SMARTCARD) oldCard = ICCardCheck(request.items.cardPin) != 0;
            result = MEDIA_dispatch(&request);
        }
        StoreReadLengths(context, request.items, fields);
        if (result != 0 && NothingRead(request.items, fields)) {
            LogErrorReport(kCompInterface, LastErrorCode, "read error");
            return result;
        }
        if (!IsDiskMedia(context.sign.medium))
            CopyTextField(context.sign.location, sizeof(context.sign.location), request.items.name,
                          kMapNameMax);
        if (!oldCard) return 0;
        bool readAgain = false;
        const int restored = RestoreFromOldCard(target, operation, showProgress, readAgain, extractFailures);
        if (!readAgain) return restored;
    }
}

int CopyToDiskette(MediaIoTarget* target, int) {
    if (!target || !target->context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "CopyToDiskette, context is null"), 0;
    auto copy = MakeContextCopy(*target->context);
    copy->sign.medium = target->context->sign.targetMedium;
    copy->position = 0;
    MediaIoTarget work = {target->progress, copy.get()};
    return WriteToMedia(&work, ItemListForKind(copy->keySetKind), kMediaWriteNamed, 1) == 0 ? 1 : 0;
}

} // namespace tarvo
