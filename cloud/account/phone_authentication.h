// The three ways the client proves a user's phone: a code sent by SMS from
// the phone, or keyed in during an ARS call (domestic, or for a phone
// registered abroad). One body serves all three; each has its own controls.
#pragma once

#include "cloud/account/account_dialog.h"
#include "outside/ZizodIDOZ.h"

#include <cstdint>
#include <span>

namespace tarvo::cloud {

class CCloudComment;

// Where each role sits in one authentication template. 0: no such control.
struct AuthLayout {
    WORD templateId;
    int digit1;
    int digit2;
    int countdown;
    int ok;
    int cancel;
    int close;
    int switchMethod;
    int ownNumber;
    int callNumber;
    int callNumber2;
    bool abroad;
    std::span<const ButtonSkin> buttons;
    std::span<const TextSkin> texts;
    std::span<const int> pictures;        // picture statics...
    std::span<const WORD> pictureBitmaps; // ...and their bitmaps
};

// Results handed back to the client.
enum AuthResult : int { kAuthVerified = 0, kAuthCancelled = -1, kAuthSwitchMethod = 1 };

inline constexpr UINT_PTR kAuthPollTimer = 1668;
inline constexpr UINT kAuthPollMs = 2000;
inline constexpr UINT_PTR kAuthCountdownTimer = 1669;
inline constexpr UINT kAuthCountdownMs = 1000;
inline constexpr std::int64_t kAuthSeconds = 300;

class CCloudAuthentication : public CCloudAccountDialog {
public:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    int result() const { return result_; }

    // Starts the countdown once per dialog.
    void StartCountdown();
    // Shows the remaining time; stops the one-second timer at zero.
    void UpdateCountdown();
    // One poll of the client's status.
    void CheckAuthStatus();

    // "%02d:%02d" of the seconds left (0 when the deadline has passed).
    static void FormatRemaining(std::int64_t deadline, std::int64_t now, char out[8]);

protected:
    CCloudAuthentication(const AuthLayout& layout, ICCWClient*& client, CCloudComment*& notice, HWND parent);

private:
    void DestroyNotice();
    void ShowMismatch(int wrongCodes);

    const AuthLayout& layout_;
    ICCWClient*& client_;
    CCloudComment*& notice_;
    int result_ = -1;
    HWND countdown_ = nullptr;
    std::int64_t deadline_ = 0;
    std::uint32_t verified_ = 0;
};

// SMS sent from the phone (template 2309).
class CCloudMOAuthentication : public CCloudAuthentication {
public:
    explicit CCloudMOAuthentication(HWND parent);
    static ICCWClient* client;
    static CCloudComment* MismatchNotice;
};

// An ARS call from a domestic phone (template 2441).
class CCloudHomeLandARSMOAuthentication : public CCloudAuthentication {
public:
    explicit CCloudHomeLandARSMOAuthentication(HWND parent);
    static ICCWClient* client;
    static CCloudComment* MismatchNotice;
};

// An ARS call from a phone registered abroad (template 2416).
class CCloudARSMOAuthentication : public CCloudAuthentication {
public:
    explicit CCloudARSMOAuthentication(HWND parent);
    static ICCWClient* client;
    static CCloudComment* MismatchNotice;
};

} // namespace tarvo::cloud
