// Error-text library stand-in: development only, not shipped. One Korean and
// one English sentence for every code the library reports; an unknown code
// gets a sentence that carries its number.
#include "outside/TarvoEM.h"

#include <cstdio>

namespace {

struct ErrorText {
    int code;
    const char* korean;
    const char* english;
};

constexpr ErrorText kTexts[] = {
    {-1, "처리 중 예기치 않은 오류가 발생했습니다.", "An unexpected error stopped the operation."},
    {0, "오류가 없습니다.", "No error."},
    {1, "휴대폰(USIM)에서 작업이 취소되었거나 끝나지 않았습니다.",
     "The USIM operation was cancelled on the phone or did not finish."},
    {3, "필요한 인자가 없습니다.", "A required argument is missing."},
    {4, "이름이 올바르지 않습니다.", "The name is not acceptable."},
    {5, "Windows 버전 정보를 읽을 수 없습니다.", "The Windows version could not be read."},
    {7, "보안토큰 구동프로그램에 잘못된 값이 전달되었습니다.",
     "The security token driver was given a value it does not take."},
    {49, "보안토큰의 저장 공간이 부족합니다.", "The security token has no room left."},
    {160, "보안토큰 비밀번호가 틀립니다.", "The security token PIN is wrong."},
    {162, "보안토큰 비밀번호의 길이가 맞지 않습니다.", "The security token PIN is too short or too long."},
    {163, "보안토큰 비밀번호의 사용 기간이 지났습니다.", "The security token PIN has expired."},
    {164, "보안토큰이 잠겼습니다. 제조사의 프로그램으로 잠금을 해제하십시오.",
     "The security token is locked; unlock it with its maker's program."},
    {224, "보안토큰이 연결되어 있지 않습니다.", "No security token is attached."},
    {256, "보안토큰에 이미 로그인되어 있습니다.", "The security token is already logged in."},
    {257, "보안토큰에 로그인되어 있지 않습니다.", "The security token is not logged in."},
    {1000, "비밀번호 입력을 취소했습니다.", "Password entry was cancelled."},
    {1002, "시스템 모듈(shell32.dll)을 불러올 수 없습니다.",
     "A system module (shell32.dll) could not be loaded."},
    {1007, "지원하지 않는 기능이거나 작업을 찾을 수 없습니다.",
     "The function is retired or the operation is unknown."},
    {1008, "입력 값이 너무 깁니다.", "The value given is too long."},
    {1011, "저장매체 또는 인증서 폴더가 준비되지 않았습니다.",
     "The medium or its certificate folder is not ready."},
    {1015, "요청을 처리하지 못했습니다.", "The request could not be completed."},
    {1024, "사용하지 않도록 설정된 저장매체입니다.", "This medium is switched off in the settings."},
    {1028, "세션 서비스와 통신하지 못했습니다.", "The session service could not be reached."},
    {1606, "설정 값의 형식이 올바르지 않습니다.", "A setting is stored in the wrong format."},
    {2001, "인증서의 유효기간이 지났습니다.", "The certificate has expired."},
    {2002, "인증서의 유효기간이 아직 시작되지 않았습니다.", "The certificate is not valid yet."},
    {2019, "파일이 없습니다.", "The file does not exist."},
    {2020, "파일을 열 수 없습니다.", "The file could not be opened."},
    {2021, "파일을 읽을 수 없습니다.", "The file could not be read."},
    {2022, "파일을 쓸 수 없습니다.", "The file could not be written."},
    {2023, "설정 값이 올바르지 않습니다.", "A setting is not acceptable."},
    {2024, "메모리가 부족합니다.", "There is not enough memory."},
    {2031, "개인키를 다시 암호화하지 못했습니다.", "The private key could not be encrypted again."},
    {2032, "비밀번호가 틀립니다. 개인키를 풀지 못했습니다.",
     "Wrong password: the private key was not opened."},
    {2040, "인증서, 키 또는 데이터를 읽을 수 없습니다.", "The certificate, key or data could not be read."},
    {2044, "보안 세션이 열리지 않아 사용할 수 없는 기능입니다.",
     "This function needs a security session first."},
    {2050, "암호 연산에 실패했습니다.", "A cryptographic operation failed."},
    {2060, "서명 검증에 실패했습니다.", "The signature does not verify."},
    {2071, "폐지된 인증서입니다.", "The certificate has been revoked."},
    {2072, "효력이 정지된 인증서입니다.", "The certificate has been suspended."},
    {2073, "인증서 경로를 최상위 인증서까지 검증하지 못했습니다.",
     "The certificate chain does not verify up to a root."},
    {2074, "사용할 수 있는 인증서 폐지 목록이 없습니다.", "No usable revocation list was found."},
    {2075, "보관 중인 인증기관 인증서가 오래되었습니다.",
     "The certification authority certificates held here are stale."},
    {2076, "발급자의 인증서가 없습니다.", "The issuer's certificate is not held here."},
    {2077, "이 용도로 쓸 수 없는 인증서입니다.", "The certificate's key usage does not allow this."},
    {2078, "디렉터리에 해당 항목이 없습니다.", "The directory holds no such entry."},
    {2081, "보안토큰에서 본인확인 정보를 읽지 못했습니다.",
     "The identity value could not be read from the token."},
    {2082, "본인확인 정보가 일치하지 않습니다.", "The identity value does not match."},
    {2083, "사용할 수 있는 인증서가 지정되지 않았습니다.", "No usable certificate set was given."},
    {2208, "지원하지 않는 해시 알고리즘입니다.", "The hash algorithm is not supported."},
    {2301, "폴더나 파일을 만들지 못했습니다.", "A folder or file could not be created."},
    {2417, "비밀번호가 틀렸거나 오류 횟수를 넘었습니다.", "Wrong password, or too many wrong passwords."},
    {2500, "인증서가 없습니다.", "No certificate was found."},
    {2501, "사용자가 취소했습니다.", "Cancelled by the user."},
    {2508, "인증서 갱신을 선택해 작업을 마쳤습니다.", "Renewal was chosen, so the selection ended."},
    {2601, "인증기관이 요청을 거부했습니다. 참조번호와 인가코드를 확인하십시오.",
     "The certification authority refused the request; check the reference number and authorisation code."},
    {2602, "인증기관 처리 결과를 찾을 수 없습니다.",
     "The certification authority's result is unknown or already finished."},
    {2603, "인증기관 서버에 연결할 수 없습니다.", "The certification authority's server does not answer."},
    {3000, "스마트카드를 사용하지 않도록 설정되어 있거나 모듈이 없습니다.",
     "Smart cards are switched off or their module is missing."},
    {3005, "스마트카드에 쓰지 못했습니다.", "The smart card could not be written."},
    {3006, "스마트카드에서 읽지 못했습니다.", "The smart card could not be read."},
    {3011, "스마트카드가 없습니다.", "No smart card is present."},
    {3100, "USB 저장장치 모듈을 불러올 수 없습니다.", "The USB key module could not be loaded."},
    {3104, "USB 저장장치를 닫지 못했습니다.", "The USB key could not be closed."},
    {3105, "USB 저장장치의 보안 정보를 준비하지 못했습니다.", "The USB key's security information failed."},
    {3106, "USB 저장장치에서 읽지 못했습니다.", "The USB key could not be read."},
    {3998, "인증서가 커서 이 스마트카드에 저장할 수 없습니다.",
     "The certificate is too large for this smart card."},
    {3999, "저장 공간이 부족합니다.", "There is no free space left."},
    {5500, "MAC 주소를 읽지 못했습니다.", "The MAC address could not be read."},
    {5600, "배너 주소가 올바르지 않습니다.", "The banner address is not valid."},
    {5602, "배너를 내려받지 못했습니다.", "The banner could not be downloaded."},
    {7101, "같은 보안토큰이 두 개 연결되어 있습니다.", "Two identical security tokens are attached."},
    {7103, "보안토큰이 요청을 거부했습니다.", "The security token refused the request."},
    {8001, "보안토큰 목록 파일이 없습니다.", "The security token list file is missing."},
    {8002, "보안토큰 목록의 일부 항목을 사용할 수 없습니다.", "Some entries of the token list were dropped."},
    {8003, "보안토큰 선택을 취소했습니다.", "Token choice was cancelled."},
    {8004, "보안토큰 드라이버를 찾을 수 없습니다.", "The token driver could not be found."},
    {8160, "보안토큰 PIN이 틀립니다.", "The security token PIN is wrong."},
    {8162, "보안토큰 PIN의 길이가 올바르지 않습니다.", "The security token PIN is too short or too long."},
    {8164, "보안토큰 PIN이 잠겼거나 만료되었습니다.", "The security token PIN is locked or expired."},
    {9900, "세션 파일을 지우지 못했습니다.", "A session file could not be deleted."},
    {9999, "키보드 보안 모듈을 사용할 수 없습니다.", "The keyboard protection module cannot be used."},
    {11001, "스마트폰 전송: 입력 값이 올바르지 않습니다.", "Phone transfer: an input value is not valid."},
    {11002, "스마트폰 전송: 준비되지 않았습니다.", "Phone transfer: the session was not set up."},
    {11003, "스마트폰 전송: 메모리가 부족합니다.", "Phone transfer: there is not enough memory."},
    {11004, "스마트폰 전송: 인증번호가 없습니다.", "Phone transfer: no transfer number was given."},
    {11005, "스마트폰 전송: 서명용 인증서가 없습니다.",
     "Phone transfer: there is no signing pair to hand out."},
    {11006, "스마트폰 전송: 암호용 인증서가 없습니다.", "Phone transfer: there is no key-management pair."},
    {11007, "스마트폰 전송: 난수를 만들지 못했습니다.", "Phone transfer: no random numbers could be made."},
    {11008, "스마트폰 전송: 암호화하지 못했습니다.", "Phone transfer: the data could not be encrypted."},
    {11009, "스마트폰 전송: 복호화하지 못했습니다.", "Phone transfer: the data could not be decrypted."},
    {11010, "스마트폰 전송: 중계 서버에 연결하지 못했습니다.",
     "Phone transfer: the relay server did not answer."},
    {11011, "스마트폰 전송: 요청 머리를 보내지 못했습니다.",
     "Phone transfer: the message head was not sent."},
    {11012, "스마트폰 전송: 요청 본문을 보내지 못했습니다.",
     "Phone transfer: the message body was not sent."},
    {11013, "스마트폰 전송: 응답 머리를 받지 못했습니다.", "Phone transfer: no reply head was received."},
    {11014, "스마트폰 전송: 응답 길이를 받지 못했습니다.", "Phone transfer: no reply length was received."},
    {11015, "스마트폰 전송: 응답 종류가 다릅니다.", "Phone transfer: the reply is of the wrong type."},
    {11016, "스마트폰 전송: 응답 본문을 받지 못했습니다.",
     "Phone transfer: the reply body did not arrive whole."},
    {11017, "스마트폰 전송: 서버에 인증서가 없습니다.", "Phone transfer: the server holds no certificate."},
    {11018, "스마트폰 전송: 인증번호가 틀립니다.", "Phone transfer: the transfer number is wrong."},
    {11020, "스마트폰 전송: 응답이 올바르지 않습니다.", "Phone transfer: the reply is not valid."},
    {11021, "스마트폰 전송: 세션이 서로 맞지 않습니다.",
     "Phone transfer: the reply belongs to another session."},
    {11022, "스마트폰 전송: 보낼 인증서가 없습니다.", "Phone transfer: there is no certificate to send."},
    {20011, "클라우드에 이미 인증서가 있습니다.", "The cloud already holds this certificate."},
    {20012, "클라우드 인증서가 잠겼습니다.", "The cloud certificate is locked."},
    {20013, "클라우드 서비스가 요청을 거부했습니다.", "The cloud service refused the request."},
    {20109, "클라우드 PIN이 틀립니다.", "The cloud PIN is wrong."},
    {20500, "클라우드 모듈을 초기화하지 못했습니다.", "The cloud module could not be initialised."},
    {21001, "클라우드 인증서 사용 동의가 필요합니다.", "The cloud certificate needs the user's consent."},
    {30001, "클라우드 서버에 연결되어 있지 않습니다.", "The cloud server is not connected."},
    {30002, "클라우드 서비스가 이유 없이 요청을 거절했습니다.",
     "The cloud service refused the request without a reason."},
    {30003, "클라우드 모듈 파일이 없습니다.", "The cloud module file is missing."},
    {30004, "클라우드 모듈을 불러올 수 없습니다.", "The cloud module could not be loaded."},
    {30100, "클라우드 PIN을 다섯 번 틀렸습니다.", "The cloud PIN was wrong five times."},
    {30200, "개인키를 암호화하지 못했습니다.", "The private key could not be encrypted."},
    {30201, "클라우드 PIN 확인에 실패했습니다.", "The cloud PIN could not be checked."},
};

const char* Lookup(int code, bool korean) {
    for (const ErrorText& t : kTexts)
        if (t.code == code) return korean ? t.korean : t.english;
    // The caller copies the text at once; one buffer per thread is enough.
    static thread_local char generic[96];
    std::snprintf(generic, sizeof generic,
                  korean ? "알 수 없는 오류입니다. (오류 코드 %d)" : "Unknown error (code %d).", code);
    return generic;
}

} // namespace

extern "C" const char* __cdecl ERR_KOR_DLL_GETMSG(int code) {
    return Lookup(code, true);
}
extern "C" const char* __cdecl ERR_ENG_DLL_GETMSG(int code) {
    return Lookup(code, false);
}
