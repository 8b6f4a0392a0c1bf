/*
 * TarvoIF.dll: the certificate interface library.
 *
 * Plain C interface for hosts (browser plug-ins and desktop programs). Every
 * export uses the cdecl calling convention. Records that cross this boundary
 * have fixed byte layouts: all integers are little-endian, text fields are
 * NUL-terminated single-byte text in the system code page (CP949 for Korean).
 *
 * Ownership, in short:
 *   - the host allocates, zero-fills and frees every certificate context and
 *     every crypto-core context it passes; the library never frees them;
 *   - buffers the library hands to the host are freed with tv_if_MemFree;
 *   - blobs made by the crypto core are freed with tv_if_cert_MemFree;
 *   - certificate-set lists are freed with tv_if_CertSetResultFree.
 *
 * Failures: selection and management exports return 1 for success and 0 for
 * failure; signing, cipher and pass-through exports 0 or -1; settings 0 or 1,
 * -1 for a refused value, and the current value when queried with -1. After a
 * failure tv_if_GetLastErrorCode and tv_if_GetLastErrorMsg tell what happened.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef TARVOIF_H
#define TARVOIF_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_MSC_VER) || defined(__MINGW32__)
#define TV_IF_CALL __cdecl
#else
#define TV_IF_CALL
#endif

#ifdef __cplusplus
#define TV_IF_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define TV_IF_ASSERT_JOIN2(a, b) a##b
#define TV_IF_ASSERT_JOIN(a, b) TV_IF_ASSERT_JOIN2(a, b)
#define TV_IF_ASSERT(cond, msg) typedef char TV_IF_ASSERT_JOIN(tv_if_assert_, __LINE__)[(cond) ? 1 : -1]
#endif

/* ---------------------------------------------------------------------------
 * Storage media (one byte, MediumCode)
 * ------------------------------------------------------------------------- */
enum {
    TV_MEDIUM_NONE = 0,
    TV_MEDIUM_SMARTCARD = 1,
    TV_MEDIUM_DISKETTE = 2,
    TV_MEDIUM_HARDDISK = 3,
    TV_MEDIUM_PKCS11 = 4,
    TV_MEDIUM_USBKEY = 5,
    TV_MEDIUM_USIM = 6,
    TV_MEDIUM_CLOUD = 7,
    TV_MEDIUM_PHONE_APP = 8,
    TV_MEDIUM_BROWSED = 15,
    TV_MEDIUM_REMOVABLE = 128, /* removable media in general; one drive is 128 + its letter */
    TV_MEDIUM_REMOVABLE_FIRST = 129
};
#define TV_MEDIUM_DRIVE(letter) ((uint8_t)(128 + (letter)))

#pragma pack(push, 1)

/* A tagged password or PIN of 33 bytes. The first byte tells the form:
 * 0 empty; 2 an encrypted 16-byte payload (17 bytes used); 3 and 6 an
 * encrypted 32-byte payload (33 bytes used); 4 the second byte is a payload
 * length n of at most 31 (n + 2 bytes used); 1 and 9 to 127 plain
 * NUL-terminated text, valid with 8 to 30 characters. Encrypted forms come
 * from the crypto core and are opaque. */
typedef struct PasswordValue {
    uint8_t bytes[33];
} PasswordValue;
TV_IF_ASSERT(sizeof(PasswordValue) == 33, "PasswordValue is 33 bytes");

enum {
    TV_PASSWORD_EMPTY = 0,
    TV_PASSWORD_ENC16 = 2,
    TV_PASSWORD_ENC32 = 3,
    TV_PASSWORD_LENGTH_PREFIXED = 4,
    TV_PASSWORD_ENC32_ALT = 6
};

/* One key pair with its certificate: 6,144 bytes. The older exports take
 * exactly one such block; the full context holds two. */
typedef struct CertKeySetBlock {
    char referenceNumber[33];    /* from the CA for issuing; trailing blanks cut */
    char authorisationCode[33];  /* belongs to the reference number */
    uint8_t medium;              /* MediumCode; 0 = not yet known */
    uint8_t targetMedium;        /* where an operation writes the set */
    PasswordValue password;      /* current password, or a token/USIM PIN */
    PasswordValue newPassword;   /* issue, renewal, password change; token PIN of a target token */
    char location[513];          /* folder name, map name ("map00"...) or token object name */
    char driverModule[513];      /* PKCS#11 or USIM driver module of a token set */
    char subjectDn[301];         /* subject DN of the certificate */
    char cardPin[33];            /* smart-card PIN */
    uint8_t askPasswordInDialog; /* matched selection asks the password in the dialog */
    uint8_t anyCa;               /* search every CA; ignore the core's compatibility mode */
    uint8_t tokenLoggedIn;       /* set by the scan after a PKCS#11 login */
    uint8_t trustedToken;        /* target token driver is a trusted token (for the core) */
    uint8_t bioToken;            /* token driver is biometric (for the core) */
    uint8_t sha256Signed;        /* the certificate is signed with SHA-256 */
    uint8_t card2048;            /* the target smart card takes 2,048-bit keys (for the core) */
    uint8_t olderLayouts;        /* also scan the older layouts (CA ids 256 and 512) */
    uint8_t usimLoggedIn;        /* set after a USIM login */
    uint8_t goToUsim;            /* open the selection dialog on its USIM page; no scan */
    uint8_t reserved[23];        /* zero */
    char operationText[513];    /* subject filter, "NO_CPS", target folder, "KM_CERT", "KM_ONLY", "PPS_USE" */
    uint8_t privateKey[2048];   /* encrypted private key, or the token's key reference */
    uint32_t privateKeyLength;  /* 0 = none */
    uint8_t certificate[2048];  /* DER */
    uint32_t certificateLength; /* 0 = none */
} CertKeySetBlock;
TV_IF_ASSERT(sizeof(CertKeySetBlock) == 6144, "CertKeySetBlock is 6,144 bytes");
TV_IF_ASSERT(offsetof(CertKeySetBlock, medium) == 66, "medium");
TV_IF_ASSERT(offsetof(CertKeySetBlock, password) == 68, "password");
TV_IF_ASSERT(offsetof(CertKeySetBlock, newPassword) == 101, "newPassword");
TV_IF_ASSERT(offsetof(CertKeySetBlock, location) == 134, "location");
TV_IF_ASSERT(offsetof(CertKeySetBlock, driverModule) == 647, "driverModule");
TV_IF_ASSERT(offsetof(CertKeySetBlock, subjectDn) == 1160, "subjectDn");
TV_IF_ASSERT(offsetof(CertKeySetBlock, cardPin) == 1461, "cardPin");
TV_IF_ASSERT(offsetof(CertKeySetBlock, askPasswordInDialog) == 1494, "flags");
TV_IF_ASSERT(offsetof(CertKeySetBlock, goToUsim) == 1503, "goToUsim");
TV_IF_ASSERT(offsetof(CertKeySetBlock, operationText) == 1527, "operationText");
TV_IF_ASSERT(offsetof(CertKeySetBlock, privateKey) == 2040, "privateKey");
TV_IF_ASSERT(offsetof(CertKeySetBlock, privateKeyLength) == 4088, "privateKeyLength");
TV_IF_ASSERT(offsetof(CertKeySetBlock, certificate) == 4092, "certificate");
TV_IF_ASSERT(offsetof(CertKeySetBlock, certificateLength) == 6140, "certificateLength");

enum { TV_KEYSET_SIGN_ONLY = 0, TV_KEYSET_KM_ONLY = 1, TV_KEYSET_BOTH = 2, TV_KEYSET_UNKNOWN = 3 };
#define TV_CA_OWN 0u
#define TV_CA_OLD_LAYOUT_1 256u
#define TV_CA_OLD_LAYOUT_2 512u
#define TV_CA_PKCS12 0x40000000u

/* The certificate context: 12,300 bytes, allocated and zero-filled by the
 * host, never freed by the library. */
typedef struct SD_API_CONTEXT_NEW {
    CertKeySetBlock sign; /* signing key pair */
    uint32_t keySetKind;  /* TV_KEYSET_* */
    uint32_t caId;        /* TV_CA_OWN, 1, 2, 4, 8, 16, 32, TV_CA_OLD_LAYOUT_*, TV_CA_PKCS12 */
    uint32_t position;    /* folder variant: 0 standard, 1 and 4 further folders */
    CertKeySetBlock km;   /* key-management pair; used for kinds 1 and 2 */
} SD_API_CONTEXT_NEW;
TV_IF_ASSERT(sizeof(SD_API_CONTEXT_NEW) == 12300, "SD_API_CONTEXT_NEW is 12,300 bytes");
TV_IF_ASSERT(offsetof(SD_API_CONTEXT_NEW, keySetKind) == 6144, "keySetKind");
TV_IF_ASSERT(offsetof(SD_API_CONTEXT_NEW, caId) == 6148, "caId");
TV_IF_ASSERT(offsetof(SD_API_CONTEXT_NEW, position) == 6152, "position");
TV_IF_ASSERT(offsetof(SD_API_CONTEXT_NEW, km) == 6156, "km");

/* A byte string exchanged with the crypto core: length first. A blob that
 * the library makes for the host has one extra zero byte after the data. */
typedef struct CertBlob {
    uint32_t length;
    uint8_t* data;
} CertBlob;
TV_IF_ASSERT(sizeof(CertBlob) == 2 * sizeof(void*) || sizeof(void*) != 4, "CertBlob is 8 bytes");

/* One entry of a certificate-set list (76 bytes). The two strings belong to
 * the node; lists are released with tv_if_CertSetResultFree. */
typedef struct CertSetNode {
    uint8_t medium;
    uint8_t reserved1[3];
    char* subjectDn; /* may be null */
    char* location;  /* folder, file base name, map name or token object name */
    char serial[10]; /* not always terminated: read at most 10 bytes */
    char expiry[11]; /* YYYY-MM-DD */
    char policy[20]; /* policy OID text or "KeyEncipher" */
    uint8_t reserved2[3];
    struct CertSetNode* previous;
    struct CertSetNode* next;
    uint32_t caId;
    uint32_t position;
    uint32_t keySetKind;
} CertSetNode;
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4
TV_IF_ASSERT(sizeof(CertSetNode) == 76, "CertSetNode is 76 bytes");
TV_IF_ASSERT(offsetof(CertSetNode, serial) == 12, "serial");
TV_IF_ASSERT(offsetof(CertSetNode, expiry) == 22, "expiry");
TV_IF_ASSERT(offsetof(CertSetNode, policy) == 33, "policy");
TV_IF_ASSERT(offsetof(CertSetNode, previous) == 56, "previous");
TV_IF_ASSERT(offsetof(CertSetNode, keySetKind) == 72, "keySetKind");
#endif

#pragma pack(pop)

/* ---------------------------------------------------------------------------
 * Exports
 * ------------------------------------------------------------------------- */

/* Exports are declared below by family. */

#ifdef __cplusplus
}
#endif

#endif /* TARVOIF_H */
