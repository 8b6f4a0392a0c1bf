/*
 * Turns decoded certificate fields, policy nodes and digests into the strings shown by the viewer
 * and the validation page. ViewerRowLabel and ViewerRowValue supply a list row, and
 * FormatRowDetail or FormatPolicyDetail expands it for the detail box. The functions open no
 * windows and keep no state; the output depends on the arguments, on the current language and, for
 * policy class lines, on the configured OID lists. Lines end in "\r\n" because the texts go to
 * Windows edit controls.
 */
#include "ui/lifecycle/viewer_text.h"

#include "foundation/ansi_string.h"
#include "foundation/policy.h"
#include "ui/framework/text_pair.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

// Indexed by ViewerRow, so the order must match the enum exactly. A row added to the enum without
// a pair here would leave an empty entry at the end.
constexpr TextPair kRowLabels[kViewerRowCount] = {
    {"가입자 식별명", "Subject Distinguished-Name"},
    {"버전", "Version"},
    {"일련번호", "Serial"},
    {"발급자 식별명", "Issuer Distinguished-Name"},
    {"다음부터 유효함", "Valid From"},
    {"다음까지 유효함", "Valid To"},
    {"서명알고리즘", "Signature Algorithm"},
    {"피발급자 공개키 알고리즘", "Subject Public-key Algorithm"},
    {"공개키", "Public-key"},
    {"서명값", "Signature"},
    {"키 사용용도", "Key Usage"},
    {"발급자키 식별자", "Issuer Key-ID"},
    {"피발급자키 식별자", "Subject Key-ID"},
    {"확장키 사용용도", "Extended Key Usage"},
    {"추가적인 피발급자명", "Additional Subject DN"},
    {"기본제한", "Basic Constraint"},
    {"정책", "Policy"},
    {"분배점", "Distribution Point"},
    {"OCSP서비스", "OCSP Service"},
    {"저장위치", "Saved To"},
};

constexpr TextPair kSavedStandard = {"표준화 이후", "After Standard Application"};
constexpr TextPair kSavedOlder = {"표준화 이전", "Before Standard Application"};
constexpr TextPair kSavedBrowsed = {"검색됨", "Browsed"};

// Counted in bytes, not characters.
constexpr std::size_t kCommonNameMax = 63;
constexpr std::size_t kFingerprintHexMax = 255;
constexpr int kHexGroup = 4;
constexpr int kHexGroupsPerLine = 10;
constexpr int kDigestBytesPerLine = 24;

// A fixed field of the core's record, read bounded.
template <std::size_t N> std::string Field(const char (&field)[N]) {
    // A field filled to its last byte carries no terminator; the bound keeps the read inside the
    // array.
    return std::string(field, strnlen(field, N));
}

// Swaps each occurrence of one character for a string. With "," and a line break, "cn=a,o=b"
// becomes two lines, and the comma itself disappears.
std::string Replace(const std::string& text, char from, const char* to) {
    std::string out;
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// Splits a value into groups of four characters, ten to a line. 45 characters give eleven full
// groups and a last one of a single character, with the break after the tenth. Each group is
// followed by a space, and an empty value gives an empty string.
std::string Grouped(const std::string& value) {
    std::string out;
    int groups = 0;
    for (std::size_t i = 0; i < value.size(); i += kHexGroup) {
        out += value.substr(i, kHexGroup);
        out += ' ';
        if (++groups % kHexGroupsPerLine == 0) out += "\r\n";
    }
    return out;
}

// A class without a list holds nothing. StrFindNoCase returns 0 when the text is absent and a
// position counted from 1 otherwise.
bool ListHolds(int policyClass, const char* oid) {
    const char* list = PolicyOidList(policyClass);
    return list && StrFindNoCase(list, oid) != 0;
}

} // namespace

// An index outside the table yields "", so callers can pass the result on without a null check.
const char* ViewerRowLabel(int row) {
    return row >= 0 && row < kViewerRowCount ? Pick(kRowLabels[row]) : "";
}

std::string ViewerRowValue(int row, const CertificateInfo& info, std::uint32_t savedTo) {
    switch (row) {
    case kRowSubject:
        return Field(info.subjectDn);
    case kRowVersion:
        return Field(info.version);
    case kRowSerial:
        // The word "extended" in the short field is a marker, not a number: the real serial is
        // then in longSerial.
        return Field(info.serial) == "extended" ? Field(info.longSerial) : Field(info.serial);
    case kRowIssuer:
        return Field(info.issuerDn);
    case kRowValidFrom:
        return Field(info.validFrom);
    case kRowValidTo:
        return Field(info.validTo);
    case kRowSignatureAlgorithm:
        return Field(info.signatureAlgorithm);
    case kRowPublicKeyAlgorithm:
        return Field(info.publicKeyAlgorithm);
    case kRowPublicKey:
        return Field(info.publicKey);
    case kRowSignature:
        return Field(info.signature);
    case kRowKeyUsage:
        return Field(info.keyUsage);
    case kRowIssuerKeyId:
        return Field(info.authorityKeyId);
    case kRowSubjectKeyId:
        return Field(info.subjectKeyId);
    case kRowExtendedKeyUsage:
        return Field(info.extendedKeyUsage);
    case kRowAltName:
        return Field(info.subjectAltName);
    case kRowBasicConstraints:
        return Field(info.basicConstraints);
    case kRowPolicy:
        return Field(info.policies);
    case kRowDistribution:
        return Field(info.crlDistribution);
    case kRowOcsp:
        return Field(info.ocsp);
    case kRowSavedTo:
        // 0 and 1 have their own wording and every other value counts as browsed. The viewer's CA
        // and root pages pass 0.
        return Pick(savedTo == 0 ? kSavedStandard : savedTo == 1 ? kSavedOlder : kSavedBrowsed);
    default:
        return {};
    }
}

// Works on the text read back from the list, so the value can already be shortened there. Rows
// without a case are shown unchanged.
std::string FormatRowDetail(int row, const std::string& value, const std::string& positionText) {
    switch (row) {
    case kRowSubject:
    case kRowIssuer:
    case kRowKeyUsage:
        return Replace(value, ',', "\r\n");
    case kRowPublicKey:
    case kRowSignature:
    case kRowIssuerKeyId:
    case kRowSubjectKeyId:
        return Grouped(value);
    case kRowDistribution:
        return "$ CRL Distribution Point\r\n\r\n- URL information\r\n" + value;
    case kRowOcsp:
        // Unlike the distribution point row, an empty value here is replaced by "- none" and gets
        // no heading.
        return value.empty() ? "- none\r\n" : "$ OCSP Server\r\n\r\n- URL information\r\n" + value;
    case kRowSavedTo:
        // The CA and root pages carry no position text, so they show the value alone.
        return positionText.empty() ? value : value + "\r\n\r\n[Position:] " + positionText;
    default:
        return value;
    }
}

// The tests run in a fixed order and the first match wins, so an OID listed under classes 3 and 4
// gets the class 3 line.
std::string PolicyClassLine(const char* oid) {
    // Must come before the searches, which look for the OID inside longer texts and need something
    // to look for.
    if (!oid || !*oid) return {};
    if (ListHolds(3, oid))
        return std::strcmp(oid, "1.2.410.200004.5.1.1.5") == 0 ? "개인용 상호연동 인증서 (Kestrelia)\r\n"
                                                               : "개인용 상호연동 인증서\r\n";
    if (ListHolds(4, oid))
        return std::strcmp(oid, "1.2.410.200004.5.1.1.7") == 0 ? "법인업무용 상호연동 인증서 (Kestrelia)\r\n"
                                                               : "법인용 상호연동 인증서\r\n";
    if (StrFindNoCase("1.2.410.200004.5.1.1.9;1.2.410.200004.5.1.1.10", oid))
        return "증권업무전용 인증서 (Kestrelia)\r\n";
    if (ListHolds(8, oid)) return "기관용 상호연동 인증서\r\n";
    return {};
}

// Takes the head node by pointer, which may be an empty one; the heading line is then all that is
// returned.
std::string FormatPolicyDetail(const PolicyQualifierNode* first) {
    std::string out = "Certificate Policy[1] : \r\n\r\n";
    int n = 0;
    for (const PolicyQualifierNode* node = first; node; node = node->next) {
        const std::string oid = Field(node->oid);
        // A node with neither OID nor qualifiers is skipped before the counter moves, so the
        // numbering has no gaps: of three nodes with an empty middle one, the others become [1,1]
        // and [1,2].
        if (oid.empty() && !node->hasQualifiers) continue;
        char head[32];
        std::snprintf(head, sizeof(head), "[1,%d] : \r\n", ++n);
        out += head;
        out += PolicyClassLine(oid.c_str());
        out += "OID : " + oid + "\r\n";
        if (node->hasQualifiers) {
            const std::string cps = Field(node->cps), notice = Field(node->notice);
            if (!cps.empty()) out += "인증업무준칙(CPS) : " + cps + "\r\n";
            if (!notice.empty()) out += "인증서 설명(Notice) : " + notice + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

std::string CommonNameOf(const char* dn) {
    if (!dn) return {};
    const int at = StrFindNoCase(dn, "cn=");
    // 0 means there is no "cn=", and the result is an empty name.
    if (!at) return {};
    // The position counts from 1, so 1 is taken off and the three characters of "cn=" are added.
    // In "c=KR,cn=Test CA,o=X" the position is 6 and the name starts at offset 8; it ends before
    // the next comma, giving "Test CA".
    const char* start = dn + at - 1 + 3;
    const char* end = std::strchr(start, ',');
    std::string name = end ? std::string(start, end) : std::string(start);
    if (name.size() > kCommonNameMax) name.resize(kCommonNameMax);
    return name;
}

// Writes the digest as upper-case hex, two bytes to a group and 24 bytes to a line. A 20-byte
// SHA-1 digest stays on one line as ten groups; a 32-byte SHA-256 digest breaks after byte 24 and
// puts the last 8 on a second line.
std::string RootFingerprintText(const std::string& commonName, const std::uint8_t* digest, std::size_t length,
                                bool sha256) {
    std::string out = "☞ " + commonName + " ";
    out += sha256 ? "[SHA 256]\r\n   " : "[SHA 1]\r\n\r\n   ";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        // Two hex digits and the terminator.
        char byte[3];
        std::snprintf(byte, sizeof(byte), "%02X", digest[i]);
        hex += byte;
        if ((i + 1) % kDigestBytesPerLine == 0)
            hex += "\r\n   ";
        else if ((i + 1) % 2 == 0)
            hex += ' ';
    }
    // The limit includes spaces and breaks. A SHA-256 digest takes 84 characters (64 digits, 15
    // spaces, 5 for the break), so it is never cut.
    if (hex.size() > kFingerprintHexMax) hex.resize(kFingerprintHexMax);
    return out + hex + "\r\n\r\n";
}

std::string InvalidCertificateReport() {
    return Pick(TextPair{"인증서 형식에 맞지않는 잘못된 인증서입니다.\r\n인증서 발급기관에 문의하십시오.\r\n",
                         "invalid Certificate!\r\nplease, Contact CA admin.\r\n"});
}

// The names and dates come from info, whatever the outcome. The code and message of the outcome
// are read only when it is invalid, so they may stay unset for a valid one.
std::string ValidationReport(const CertificateInfo& info, const ValidationOutcome& outcome) {
    const bool en = ui::IsEnglish();
    std::string out = en ? "$ The following information is included in this Certificate.\r\n"
                         : "$ 해당 인증서는 다음과 같은 내용을 포함하고 있습니다.\r\n";
    out += "\r\n";
    out += (en ? "- Issuer : " : "- 발급자 : ") + Field(info.issuerDn) + "\r\n\r\n";
    out += (en ? "- Subject : " : "- 가입자 : ") + Field(info.subjectDn) + "\r\n\r\n";
    out += (en ? "- Valid From : " : "- 발급일 : ") + Field(info.validFrom) + "\r\n\r\n";
    out += (en ? "- Valid  To : " : "- 만료일 : ") + Field(info.validTo) + "\r\n\r\n";
    out += en ? "$ Validation Result : " : "$ 검증결과 : ";
    if (outcome.valid) {
        out += en ? "Validation process is Succeeded !" : "모든 인증서 검증조건을 만족합니다.";
        out += "\r\n\r\n";
        out += en ? "$ error code : none" : "$ 오류코드 : 없음";
        out += "\r\n\r\n";
        out += en ? "$ error information : none" : "$ 오류정보 : 없음";
        out += "\r\n";
    } else {
        out += en ? "Validation process is failed !" : "인증서 검증에 실패하였습니다.";
        out += "\r\n\r\n";
        char code[16];
        std::snprintf(code, sizeof(code), "%d", outcome.code);
        out += (en ? "$ error code : " : "$ 오류코드 : ") + std::string(code) + "\r\n\r\n";
        // A null message prints as nothing after its label.
        out += (en ? "$ error information : " : "$ 오류정보 : ") +
               std::string(outcome.message ? outcome.message : "") + "\r\n";
    }
    out += "\r\n";
    out += en ? "$ Validation Process completed." : "$ 인증서 검증절차가 완료되었습니다.";
    out += "\r\n";
    // The clock hint is added only to failures, since a wrong computer date alone can make a
    // certificate look expired or not yet valid.
    if (!outcome.valid) {
        out += "\r\n";
        out += en ? "[*] please Check Computer(PC) Time." : "[*] 컴퓨터의 시간을 반드시 확인하십시오.";
    }
    return out;
}

} // namespace tarvo
