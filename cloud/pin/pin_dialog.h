// What the keypad and the typed cloud PIN dialogs share: the members the
// callers set and read, the setters, the modes with the client calls they
// make, the wrong-try and lock handling, the PIN-derived key password, the
// local check and the hand-over of the credentials. Each dialog supplies only
// how its entry is read and reset.
#pragma once

#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_password.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "outside/ZizodIDOZ.h"
#include "tarvoif.h"
#include "ui/framework/dialog_set.h"

#include <cstdint>

namespace tarvo::cloud {

// What the PIN proves or does, set by the caller before DoModal.
enum CloudPinMode : std::uint32_t {
    kPinModeUse = 1,
    kPinModeRenewal = 2,
    kPinModeDelete = 3,
    kPinModeChangePin = 4,
    kPinModeDownload = 5,
    kPinModeOffline = 6,
    kPinModeNewPin = 16,
};

// Codes a PIN dialog ends with besides mapped client codes.
enum CloudPinCode : int {
    kPinCodeOfflineLimit = 2209, // five wrong PINs without the cloud
    kPinCodeCertLocked = 20012,  // locked after wrong PINs, left to the caller
    kPinCodeAcceptanceLocked = 21001,
    kPinCodeReencryptFailed = kErrCloudKeyEncrypt, // the user may try again
    kPinCodeStoreKeyFailed = kErrCloudKeyDecrypt,  // the store's key did not open, or a value did not fit
};

inline constexpr int kOfflineTriesLimit = 5;

// The keypad asks the PIN when no keyboard-security kit is configured or the
// keypad switch is on; otherwise the typed dialogs do.
bool CloudPinUsesKeypad();
inline constexpr std::uint32_t kKeyBufferSize = 2048;

class CloudPinDialog : public CDialogSet {
public:
    CloudPinDialog(WORD templateId, HWND parent, const char* logName);
    ~CloudPinDialog() override;

    void SetCloudUserName(const char* name);
    void SetCertEntities(ICCWEntity* certificate, const wchar_t* certId);
    void SetCertDisplayInfo(const char* holder, const char* subjectDn, const char* validityEnd,
                            const char* issuer);
    void SetCachedSignKey(const std::uint8_t* key, std::uint32_t length);
    void SetDerivationSeed(std::uint32_t seed);

    // After DoModal gave 1 in the modes that fetch a set (and in the offline
    // check: the password only). Each blob's data buffer holds 2,048 bytes.
    // 0 filled; -1 a value from the store did not fit its buffer.
    int GetCredentials(CertBlob* keyPassword, CertBlob* signCert, CertBlob* signKey, CertBlob* kmCert,
                       CertBlob* kmKey);
    // A fresh derivation; false (out zeros) when it could not be made.
    static bool DerivePinPassword(const char* pin, char* out);
    // 0 when the PIN opens the cached key (the key password is then kept);
    // -1 otherwise, a wrong PIN counted in WrongTries.
    int CheckPinLocally(const char* pin);

    void OnOK() override = 0;
    void OnCancel() override;

    CAnsiString Pin;
    CAnsiString NewPin;
    std::uint32_t PinMode = 0;
    int ResultCode = 0;
    std::uint32_t NoCancel = 0;
    int WrongTries = 0;
    int LockHandledByCaller = 0;

protected:
    // How the dialog's entry goes back to empty after a refused PIN.
    virtual void ResetEntry() = 0;
    // The dialog proves the current PIN and ends in the PIN change and the
    // download instead of going on with them itself.
    virtual bool EndsAfterProof() const = 0;
    // The keypad's change of PIN goes on to the new-PIN entry.
    virtual void BeginNewPinEntry() {}
    virtual const char* UnlockedText() const;

    // The controls of the certificate's and the user's labels.
    struct LabelIds {
        int holder;
        int validity;
        int issuer;
        int userLine;
        int renewalHint;
    };
    // Fonts and texts of the labels, the renewal hint of a certificate close
    // to its end, and the user line (none in the offline check).
    void PlaceLabels(const LabelIds& ids);
    // The colours of the bullets and labels; null for any other control.
    HBRUSH LabelColours(HDC dc, HWND control);
    // A bold "돋움" of the given pixel height, owned by the dialog.
    HFONT PinFont(int height);

    // Runs the mode with the submitted Pin.
    void SubmitPin();
    // The confirmed new PIN of the PIN change goes to the store.
    void ChangeStoredPin();
    void ShowBox(const char* text);
    bool AskBox(const char* text);
    void LogClientFailure(const char* what, int code);
    void EndWith(INT_PTR result);

    const char* logName_;
    LabelIds labels_{};
    PinBrushes brushes_;
    ICCWEntity* certEntity_ = nullptr;
    const wchar_t* certId_ = nullptr;
    EntityList* entities_ = nullptr;
    ICCWCertificate* certificate_ = nullptr;
    SecretBuffer<1024> userName_;
    std::uint32_t nameCut_ = 0;
    SecretBuffer<256> holder_;
    SecretBuffer<1024> subjectDn_;
    SecretBuffer<40> validityEnd_;
    SecretBuffer<256> issuer_;
    SecretBuffer<kPinPasswordBuffer> keyPassword_;
    std::uint32_t keyPasswordLength_ = 0;
    SecretBytes signKey_; // at most kKeyBufferSize bytes, as is kmKey_
    SecretBytes kmKey_;
    std::uint32_t derivationSeed_ = 0;

private:
    void OnPinRefused();
    void OfferUnlock(bool afterWrongPins);
    void TakeFetchedKeys();
    void ExportCertificate(CloudBlob* pin, CloudBlob* second);
    bool AskDownloadPassword(CloudBlob*& second);
    void WipeKeys();
};

} // namespace tarvo::cloud
