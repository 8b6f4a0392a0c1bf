// The messages a kit failure shows, which differ slightly between the dialog
// families that attach a kit.
#pragma once

namespace tarvo {

struct KitMessages {
    const char* kit3Init;    // one %x: the result
    const char* kit9Init;    // one %x
    const char* kit3Protect; // edit window and result, or the result alone
    const char* kit9Protect; // likewise
    const char* kit3Uninit;  // one %x
    const char* kit9Uninit;  // one %x
    const char* kit4Missing; // titled kKit4MissingTitle
};

// The certificate password prompt and the registration-number entry.
extern const KitMessages kPromptKitMessages;
// The cloud PIN dialogs: as the prompt, with their own kit 9 uninitialise text.
extern const KitMessages kCloudPinKitMessages;
extern const KitMessages kPasswordChangeKitMessages;
extern const KitMessages kSelectionKitMessages;

inline constexpr char kKitErrorTitle[] = "Error";
inline constexpr char kKit4MissingTitle[] = "키보드보안모듈 로드 오류";
inline constexpr char kKit4ConnectFailed[] = "테커스 보안연결 실패!";
inline constexpr char kKit6ProtectFailed[] = " Space International 키보드 보안 보호  !";
inline constexpr char kKit6UnmapFailed[] = "EasyKeytec 키보드 보안 복호화!";
inline constexpr char kKitPlainErrorTitle[] = "오류";

} // namespace tarvo
