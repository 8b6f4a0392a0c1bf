// What every cloud operation and the cloud selection share after the client
// is ready: the signed-in user's certificate list, the connected user's name
// and phone, the switch to another account, the keyboard-kit check before a
// PIN or list dialog, and the match of a host-given subject DN.
#pragma once

#include "cloud/client/cloud_client.h"
#include "foundation/ansi_string.h"
#include "outside/ZizodIDOZ.h"
#include "tarvoif.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo::cloud {

class CloudPinDialog;

// A buffer of 2,048 bytes for each credential a PIN or list dialog hands
// back. The buffers are malloc blocks, as the move into a context takes them
// over; whatever is left is wiped and freed with the set.
struct CloudCredentials {
    CloudCredentials();
    ~CloudCredentials();
    CloudCredentials(const CloudCredentials&) = delete;
    CloudCredentials& operator=(const CloudCredentials&) = delete;

    CertBlob keyPassword{}, signCert{}, signKey{}, kmCert{}, kmKey{};
    // Fills the context from them: 0, or -1 with the failure reported (a
    // value that does not fit) and the context unchanged.
    int IntoContext(SD_API_CONTEXT_NEW* context);
};

// One operation's hold on the store, released on every way out: the wait
// box hidden, name and phone wiped, the list released.
class CloudSession {
public:
    // name: the operation's name in its log texts.
    explicit CloudSession(const char* name);
    ~CloudSession();
    CloudSession(const CloudSession&) = delete;
    CloudSession& operator=(const CloudSession&) = delete;

    // The opening: client ready, wait box on, the list (signing the user in),
    // then the connected test (after hiding the wait box when hideFirst).
    // 0, or -1 with the failure reported.
    int Open(bool hideFirst);
    // A fresh list; 0, or -1 with the mapped client code reported.
    int List();
    // The connected test; false reports 30001 (wait box hidden).
    bool Connected();
    // Name and phone of the signed-in user (empty when none).
    void ReadConnectedUser();
    // Signs out for another account: the notice (when asked), Disconnect,
    // the list released, name and phone wiped, LastErrorCode 0, wait box on
    // and a fresh list. 0, or -1 as List.
    int SwitchUser(bool notice);
    void ReleaseList();
    void ClearUser();

    EntityList* list = nullptr;
    char name[256] = {};
    char phone[256] = {};

    const std::string& operationName() const { return name_; }

private:
    std::string name_;
};

// Kits that cannot run on the cloud paths are turned off for the process; any
// other kit not probed yet is probed once, a failure turning it off. The wait
// box is hidden afterwards.
void CloudKeyboardKitCheck();

// The PIN dialog of an existing PIN: typed under a kit, else the keypad.
std::unique_ptr<CloudPinDialog> MakeCloudPinDialog(HWND parent);

// Asks a new cloud PIN (typed twice under a kit, else on the keypad). true
// with the PIN in pin; the dialog's copy is wiped.
bool AskNewCloudPin(CAnsiString& pin, bool noCancel);

// The question of a certificate close to its end.
inline constexpr char kRenewalQuestion[] =
    "인증서 유효기간이 얼마 남지\n않았습니다.\n갱신 하시겠습니까?\n\"예\"선택시 현재작업은 취소됩니다.";

// After the typed PIN dialog proved the current PIN: the new PIN typed twice
// goes to the store. 0 changed (the DN is remembered as the recent one); 1
// the new PIN was not given; -1 the client refused (its mapped code
// reported). Both PIN texts are wiped.
int ChangeProvedPin(CloudPinDialog& proved, ICCWEntity* certificate, const char* subjectDn);

// A bitmap button of a cloud dialog's colour handler: the picture, its size
// and the colour around it.
struct ButtonLook {
    int id;
    WORD bitmap;
    int width, height;
    COLORREF back;
};
// Paints the control's picture when the table holds it and returns the
// colour it stands on; CLR_INVALID when the control is not in the table.
COLORREF PaintButtonLook(const ButtonLook* looks, std::size_t count, HDC dc, HWND control);

// The one-button box and the yes/no box (true for yes).
void CloudNotice(const char* text, std::uint32_t icon = 0);
bool CloudQuestion(const char* text, std::uint32_t icon = 0);

// The client's wide text as narrow text of at most size - 1 bytes, cut on a
// character boundary; out is zero-filled first.
void NarrowText(const wchar_t* text, char* out, std::size_t size);

// The characters of text between the first start marker and the first end
// marker (ASCII case ignored); empty when either is missing.
CAnsiString TextBetween(const char* text, const char* start, const char* end);

// The certificate a subject DN picked, with what the PIN dialogs show.
struct CertMatch {
    CertMatch() = default;
    ~CertMatch();
    CertMatch(const CertMatch&) = delete;
    CertMatch& operator=(const CertMatch&) = delete;

    // Makes the kind-0 entity referring to a kind-1 entity with the id.
    bool Link(const wchar_t* certId);
    void Release();

    ICCWEntity* certificate = nullptr;
    ICCWEntity* reference = nullptr;
    std::wstring certId;
    char holder[256] = {};
    char date[40] = {};
    char organisation[256] = {};
    char subjectDn[1024] = {};
    ICCWCertInfo* entry = nullptr;
};

// The first entry whose subject DN occurs in text (ASCII case ignored),
// passing over entries held for another person when skipDelegated; its
// entities made and its display texts read. false when none matches.
bool MatchSubjectDn(EntityList* list, const char* text, bool skipDelegated, CertMatch& match);
// A text field of the host's record, read within the field.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// "RECENT_USED_CERTDN" under the client configuration.
void WriteRecentCertDn(const char* dn);

} // namespace tarvo::cloud
