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

/* ---------------------------------------------------------------------------
 * Records of the crypto core that hosts handle (the pass-through exports
 * take and fill them as the core does)
 * ------------------------------------------------------------------------- */

/* The core's working context: allocated (at most 4,096 bytes, zero-filled)
 * and freed by the host, set up by cert_InitContextApp(context, 0, 0). */
typedef struct CryptoCoreContext {
    uint32_t magic;            /* TV_CORE_CONTEXT_MAGIC once set up */
    uint32_t application;      /* first argument of cert_InitContextApp */
    uint32_t medium;           /* MediumCode of the set in use */
    uint32_t options;          /* second argument of cert_InitContextApp */
    uint32_t sessionKeyLength; /* 0 = no session key (cert_GetSessionKey) */
    uint8_t sessionKey[32];    /* SEED-128 key in the first 16 bytes */
    uint8_t sessionIv[16];
    uint8_t reserved1[1113]; /* zero */
    char subjectDn[512];     /* subject DN of the set in use */
    uint8_t reserved2[3];    /* zero */
    uint32_t mode;           /* TV_CORE_MODE_* */
    CertKeySetBlock* set;    /* the set the core signs or decrypts with; may be a whole SD_API_CONTEXT_NEW */
    uint8_t reserved3[2392]; /* zero */
} CryptoCoreContext;
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4
TV_IF_ASSERT(sizeof(CryptoCoreContext) == 4096, "CryptoCoreContext is 4,096 bytes");
TV_IF_ASSERT(offsetof(CryptoCoreContext, medium) == 8, "medium");
TV_IF_ASSERT(offsetof(CryptoCoreContext, subjectDn) == 1181, "subjectDn");
TV_IF_ASSERT(offsetof(CryptoCoreContext, mode) == 1696, "mode");
TV_IF_ASSERT(offsetof(CryptoCoreContext, set) == 1700, "set");
#endif

#define TV_CORE_CONTEXT_MAGIC 0x4D435654u /* "TVCM" */
enum { TV_CORE_MODE_NONE = 0, TV_CORE_MODE_STATIC = 1, TV_CORE_MODE_PRESET = 2 };

/* A parsed certificate: 4,591 bytes of NUL-terminated texts, each cut to its
 * field. Times are local time "YYYY-MM-DD hh:mm:ss". */
typedef struct CertificateInfo {
    char version[15];            /* "V3" */
    char serial[10];             /* decimal; "extended" when it does not fit (see longSerial) */
    char signatureAlgorithm[30]; /* "sha256WithRSAEncryption" */
    char issuerDn[256];
    char subjectDn[256];
    char publicKeyAlgorithm[30]; /* "rsaEncryption" */
    char validFrom[30];
    char validTo[30];
    char signature[1024];     /* signature value, lower-case hexadecimal, cut to the field */
    char subjectAltName[300]; /* "<OID>:<value>" of the identity otherName, or the first alternative name */
    char keyUsage[300];       /* "digitalSignature, nonRepudiation, Signature"; see
                                 cert_ExtractSignCertificateInfoExtensionFlag */
    char extendedKeyUsage[300];
    char policies[330];         /* policy OIDs separated by "," */
    char basicConstraints[200]; /* "CA=TRUE, pathlen=0" or "CA=FALSE" */
    char crlDistribution[320];  /* first CRL distribution point */
    char authorityKeyId[36];    /* Base64 of the authority key identifier */
    char fingerprint[64]; /* flag 0x40: subject key identifier, lower-case hex; flag 0x10: suggested file name
                           */
    char subjectKeyId[36]; /* Base64 of the subject key identifier */
    char publicKey[680];   /* the SubjectPublicKeyInfo's key bits (DER RSAPublicKey), hexadecimal */
    char ocsp[300];        /* OCSP address */
    char longSerial[44];   /* decimal serial of any length (cut to the field) */
} CertificateInfo;
TV_IF_ASSERT(sizeof(CertificateInfo) == 4591, "CertificateInfo is 4,591 bytes");
TV_IF_ASSERT(offsetof(CertificateInfo, serial) == 15, "serial");
TV_IF_ASSERT(offsetof(CertificateInfo, signatureAlgorithm) == 25, "signatureAlgorithm");
TV_IF_ASSERT(offsetof(CertificateInfo, issuerDn) == 55, "issuerDn");
TV_IF_ASSERT(offsetof(CertificateInfo, subjectDn) == 311, "subjectDn");
TV_IF_ASSERT(offsetof(CertificateInfo, publicKeyAlgorithm) == 567, "publicKeyAlgorithm");
TV_IF_ASSERT(offsetof(CertificateInfo, validFrom) == 597, "validFrom");
TV_IF_ASSERT(offsetof(CertificateInfo, validTo) == 627, "validTo");
TV_IF_ASSERT(offsetof(CertificateInfo, signature) == 657, "signature");
TV_IF_ASSERT(offsetof(CertificateInfo, subjectAltName) == 1681, "subjectAltName");
TV_IF_ASSERT(offsetof(CertificateInfo, keyUsage) == 1981, "keyUsage");
TV_IF_ASSERT(offsetof(CertificateInfo, extendedKeyUsage) == 2281, "extendedKeyUsage");
TV_IF_ASSERT(offsetof(CertificateInfo, policies) == 2581, "policies");
TV_IF_ASSERT(offsetof(CertificateInfo, basicConstraints) == 2911, "basicConstraints");
TV_IF_ASSERT(offsetof(CertificateInfo, crlDistribution) == 3111, "crlDistribution");
TV_IF_ASSERT(offsetof(CertificateInfo, authorityKeyId) == 3431, "authorityKeyId");
TV_IF_ASSERT(offsetof(CertificateInfo, fingerprint) == 3467, "fingerprint");
TV_IF_ASSERT(offsetof(CertificateInfo, subjectKeyId) == 3531, "subjectKeyId");
TV_IF_ASSERT(offsetof(CertificateInfo, publicKey) == 3567, "publicKey");
TV_IF_ASSERT(offsetof(CertificateInfo, ocsp) == 4247, "ocsp");
TV_IF_ASSERT(offsetof(CertificateInfo, longSerial) == 4547, "longSerial");

/* Options of cert_ExtractSignCertificateInfo_Option: 13 the texts, 14 the
 * texts with the public key and the signature value. */
enum { TV_CERTINFO_TEXTS = 13, TV_CERTINFO_WITH_KEY = 14 };
/* Flags of cert_ExtractSignCertificateInfoExtensionFlag. */
enum {
    TV_CERTEXT_KEY_USAGE = 0x01,   /* keyUsage, extendedKeyUsage; "Signature" or "KeyEncipher" appended */
    TV_CERTEXT_CONSTRAINTS = 0x02, /* basicConstraints */
    TV_CERTEXT_POLICIES = 0x04,    /* policies */
    TV_CERTEXT_LOCATIONS = 0x08,   /* crlDistribution, ocsp */
    TV_CERTEXT_FILE_NAME = 0x10,   /* fingerprint := a suggested file name (common name) */
    TV_CERTEXT_FINGERPRINT = 0x40, /* fingerprint := subject key identifier, lower-case hex */
    TV_CERTEXT_KEY_IDS = 0x80      /* authorityKeyId, subjectKeyId, subjectAltName */
};

/* The identity random value R of a private key (136 bytes). */
typedef struct KeyRandomInfo {
    uint32_t kind;   /* TV_R_* */
    uint32_t length; /* bytes of R */
    uint8_t r[128];
} KeyRandomInfo;
TV_IF_ASSERT(sizeof(KeyRandomInfo) == 136, "KeyRandomInfo is 136 bytes");
TV_IF_ASSERT(offsetof(KeyRandomInfo, r) == 8, "r");
enum { TV_R_NONE = 0, TV_R_OLD_FORM = 0x40, TV_R_PRESENT = 0x80, TV_R_READ_FAILED = 0xFF };

/* Out data of cert_Get_R_Information. */
typedef struct IdentityInfo {
    uint32_t hasIdentity;   /* 1 when the certificate carries an identity value */
    uint32_t hashAlgorithm; /* TV_HASH_* of the identity value */
} IdentityInfo;

/* Hash algorithms of cert_Hash. */
enum { TV_HASH_SHA1 = 4, TV_HASH_SHA256_ALT = 5, TV_HASH_SHA256 = 6, TV_HASH_SHA384 = 7, TV_HASH_SHA512 = 8 };

/* Digest of tv_if_Hash (132 bytes), cleared before it is filled. */
typedef struct HashResult {
    uint32_t length;
    uint8_t digest[128];
} HashResult;
TV_IF_ASSERT(sizeof(HashResult) == 132, "HashResult is 132 bytes");

/* Public key of tv_if_PublicKeyExtract (1,032 bytes), cleared before it is
 * filled: the certificate's key bits (DER RSAPublicKey for RSA). */
typedef struct PublicKeyBytes {
    uint8_t bytes[1024];
    uint32_t length;
    uint8_t reserved[4];
} PublicKeyBytes;
TV_IF_ASSERT(sizeof(PublicKeyBytes) == 1032, "PublicKeyBytes is 1,032 bytes");
TV_IF_ASSERT(offsetof(PublicKeyBytes, length) == 1024, "length");

/* Record of the extended verification (4,855 bytes). As input: a non-zero
 * word at offset 4 with the text "PKCS7" at offset 8 (any letter case) asks
 * for CMS verification. As output: the signer (its subject DN) at 4 and its
 * certificate's information at 264. */
typedef struct SignedDataVerifyRecord {
    uint32_t word;
    uint8_t signerResult[260];
    CertificateInfo signer;
} SignedDataVerifyRecord;
TV_IF_ASSERT(sizeof(SignedDataVerifyRecord) == 4855, "SignedDataVerifyRecord is 4,855 bytes");
TV_IF_ASSERT(offsetof(SignedDataVerifyRecord, signer) == 264, "signer");

#pragma pack(pop)

/* ---------------------------------------------------------------------------
 * Exports
 * ------------------------------------------------------------------------- */

/* Exports are declared below by family. */

/* ---------------------------------------------------------------------------
 * Settings, session service, clean-up and tool launch
 *
 * The settings are process-wide and unlocked: set them before starting
 * operations, and call these exports from one thread at a time. Unless a
 * line says otherwise a setter returns 0; -1 means the value was refused.
 * ------------------------------------------------------------------------- */

/* Language of every text: 0 Korean (the start value), anything else English.
 * Also passed to the crypto core; returns the core's result. */
int TV_IF_CALL tv_if_SetLanguageMode(int language);
int TV_IF_CALL tv_if_GetLanguageMode(void);

/* Above 0: a lone certificate set is never taken without showing the
 * selection dialog. Returns 0. */
int TV_IF_CALL tv_if_SetSelectDialogMode(int mode);

/* Switches: -1 returns the current value; 0 turns the switch off; any other
 * value turns it on (1). Each returns the value now in force. */
int TV_IF_CALL tv_if_SetExipreCheckSkip(int skip); /* skip the expiry check at selection */
int TV_IF_CALL tv_if_SetWebAccMode(int on);        /* accessible dialogs */
int TV_IF_CALL tv_if_SetPasswordEncMode(int on);   /* keep typed passwords in the core's encrypted form */
/* Scan only the medium the user picks in the dialog; returns 1 when on. */
int TV_IF_CALL tv_if_SetScanByDialogChoiceMode(int value);

/* Site word for security tokens: value when kind is 2, else 0. Returns 0. */
int TV_IF_CALL tv_if_SetSiteInform(int kind, int value);

/* Keyboard-security kit: 0 none, 1 to 10 a kit; -1 turns kits off in the
 * user's registry ("USE_KEYSAFER" "f"). From 16 on, mode % 16 is the kit and
 * mode / 16 its parameter; a parameter of 1 checks the kit at once and turns
 * it off when it cannot be used. Returns the kit now in force (0 for none,
 * also when the registry switch is off). A kit module that faults in any of
 * its entry points counts as one that could not be loaded: nothing of it is
 * called again, and password fields take plain text. */
int TV_IF_CALL tv_if_SetKeySaferMode(int mode);

/* Per-thread modal mode: a window (HWND) switches it on and registers the
 * window as the host window of the thread that owns it, returning 1 when
 * registered; a thread has one host window, so registering again replaces
 * it. Null switches the mode off and returns 0. */
int TV_IF_CALL tv_if_DialogModalMode(void* window);

/* Device scan order: up to 9 medium codes (TV_MEDIUM_*, low byte used) ended
 * by 0. Null or an empty list restores hard disk, removable drive, security
 * token, smart card. Returns 0. */
int TV_IF_CALL tv_if_SetDeviceOrder(const uint32_t* codes);
/* Device view order of the selection dialog, the same way; the start value
 * is removable drive, security token, smart card, hard disk. Returns 0. */
int TV_IF_CALL tv_if_SetDeviceViewOrder(const uint32_t* codes);
/* Medium offered first for saving; 0 restores the hard disk and returns -1. */
int TV_IF_CALL tv_if_SetTopSaveDevice(uint8_t medium);

/* Policy filter of the selection list: the policy classes named by bits
 * (0x1, 0x10, 0x100, 0x1000), then extra (OIDs each followed by ";", or
 * null). Returns 0. */
int TV_IF_CALL tv_if_SetPolicyFilter(unsigned bits, const char* extra);

/* Paths: made full (at most 1,023 characters). Null, empty or a path that
 * cannot be made full clears the setting and returns -1. */
int TV_IF_CALL tv_if_SetCPSFileLocation(const char* path); /* subscriber agreement file */
int TV_IF_CALL tv_if_SetLogoFilePath(const char* path);    /* banner picture */
/* Folder of the keyboard-security kit modules; kind must be 1. */
int TV_IF_CALL tv_if_SetLibraryPath(int kind, const char* path);
/* Address of the renewal page; null or empty clears it and returns -1. */
int TV_IF_CALL tv_if_SetCertNewUrlInfo(const char* url);
/* Folder of the crypto core's companion files and of the configuration tool.
 * Returns the core's result; 2023 for a path over 800 characters, which is
 * not taken. Null or empty resets it. */
int TV_IF_CALL tv_if_SetEnvPath(const char* path);

/* Registry switches of the user's configuration. */
int TV_IF_CALL tv_if_SetSmartCardPort(int scanSerialPorts); /* "IC_SERIALPORT_SCAN" 1 or 0; returns 0 */
/* Diskettes on ("t", returns on) or, for 0, off ("f", returns the registry
 * write's result, 0 on success). */
int TV_IF_CALL tv_if_SetDisketteDrive(int on);
/* USB keys and other media: 0 off (returns 0); otherwise on, returning the
 * registry write's result; 2 also lists them in the misc-media mode. */
int TV_IF_CALL tv_if_SetMiscMedia(int mode);
/* Smart-card module: a file name turns smart cards on with that module; null
 * or empty turns them off. Returns 1. */
int TV_IF_CALL tv_if_SetCardApi(const char* module);
/* Kept for old hosts: does nothing and returns 1. */
int TV_IF_CALL tv_if_SetCmpPort80(void);

/* Session service access. The host proves that it runs its session service
 * on port by giving accessCode = port * multiplier (modulo 2^32), the
 * multiplier being agreed between the host's vendor and the library's
 * deployment. An accepted code opens the functions that need a security
 * session (the PC identity) and returns 0; any other code, or a port outside
 * 1 to 65535, closes them again, also after a successful key decryption, and
 * returns -1. Nothing else is kept. */
int TV_IF_CALL tv_if_SetSessionServicePort(uint32_t port, uint32_t accessCode);

/* The session service, over the session library TarvoSC.dll. record is the
 * session library's record (TvSessionRecord of its header, allocated and
 * zero-filled by the host, 1,024 bytes): this library reads and writes only
 * its status word at byte offset 528, which becomes 9999 when a call into
 * the session library raised an exception. Results 0 success, -1 failure
 * (code 1028 in tv_if_GetLastErrorCode, 3 for a null record). */
int TV_IF_CALL tv_if_SessionCreate(void* record, const char* address, int port);
int TV_IF_CALL tv_if_SessionDelete(void* record); /* always 0 */
int TV_IF_CALL tv_if_SessionPutData(void* record, const CertBlob* data);
/* On success out receives a copy of the session's data (length bytes and a
 * zero byte), released by the host with tv_if_MemFree. */
int TV_IF_CALL tv_if_SessionGetData(void* record, CertBlob* out);
/* Clears a session of a service in the service's files under the Temp folder
 * of the per-user data folder (of the Windows folder before Vista): the
 * session's counter is reset and its file deleted; session "ALL" deletes the
 * service's counter file; a null or empty session means "default". Returns
 * 1; 0 for a null or empty service name, or one that would name a file
 * outside that Temp folder (nothing is deleted then). */
int TV_IF_CALL tv_if_ClearSessionService(const char* service, const char* session);

/* Starts the configuration tool TarvoTM.exe from the environment folder
 * (tv_if_SetEnvPath), else from the system folder, with the given arguments
 * (" invoke=config run=once" when there are none). Does not wait for it. */
void TV_IF_CALL tv_if_ConfigMenu(void);
void TV_IF_CALL tv_if_ConfigMenuX(const char* arguments);

/* Shows the library's name and version in a message box. */
void TV_IF_CALL tv_if_About(void);

/* Modes 4 and 6 end an open security-token session; every other mode
 * releases the smart-card and misc-media modules (loaded again when next
 * needed). */
void TV_IF_CALL tv_if_CleanUp(int mode);

/* Expiry state of the block's certificate: 0 valid, 1 expires within 30
 * days, 2 expired, -1 no readable certificate (code 3 without one). */
int TV_IF_CALL tv_if_cert_checkexpire(const CertKeySetBlock* block);

/* Renews the context's certificate through the certification authority
 * without storing it anywhere: the context is zero-filled in every case and,
 * on success (1), receives the renewed set; target medium of the result 7
 * (cloud store), or 3 (hard disk) when flag is 1. 0 on failure. */
int TV_IF_CALL tv_if_CertNew_DirectCM_NoSave(SD_API_CONTEXT_NEW* context, int flag);

/* ---------------------------------------------------------------------------
 * Passwords, keys and identity values
 *
 * A password argument is either a PasswordValue (its first byte tells the
 * form) or plain NUL-terminated text. struct KeyRandomInfo is the crypto
 * core's record of a key's identity value R (136 bytes: u32 kind, 0x80 or
 * 0x40 when R is present; u32 length; 128 bytes of R).
 * ------------------------------------------------------------------------- */

struct KeyRandomInfo;

/* Proves the block's password; a block without a valid one asks for it in
 * the password prompt and keeps it. 1 proved, 0 not (1000 when the prompt
 * was cancelled). */
int TV_IF_CALL tv_if_VerifyPassword(CertKeySetBlock* block);

/* 1 when the resident registration number (null or empty: asked) belongs to
 * the set's certificate through the key's identity value; token and USIM
 * sets log in and read it from the token. 0 otherwise (3 null context, 2501
 * cancelled, 2081 no identity value). */
int TV_IF_CALL tv_if_Identify(SD_API_CONTEXT_NEW* context, const char* number);

/* Encrypts a plain key (PKCS#8 DER) under password (null or empty: asked)
 * with R (may be null); *outLength is out's capacity on entry and the
 * length written on return. 1 or 0 (1000 cancelled). */
int TV_IF_CALL tv_if_EncryptPrivateKey_Ext(const uint8_t* plain, uint32_t length,
                                           const struct KeyRandomInfo* r, const char* password, uint8_t* out,
                                           uint32_t* outLength);
/* Decrypts an encrypted key with password (null or empty: asked); r (may be
 * null) receives R. 1 or 0. */
int TV_IF_CALL tv_if_DecryptPrivateKey_Ext(const uint8_t* key, uint32_t length, const char* password,
                                           uint8_t* out, uint32_t* outLength, struct KeyRandomInfo* r);

/* The block's certificate as PEM with header lines, and its private key
 * (decrypted with the block's password) as bare Base64. *out is allocated
 * by the library and released by the host with tv_if_MemFree. 1 or 0. */
int TV_IF_CALL tv_if_GetSignCert(const CertKeySetBlock* block, char** out);
int TV_IF_CALL tv_if_GetSignKey(const CertKeySetBlock* block, char** out);

/* A password text (at most 32 characters; overwritten with zeros) in the
 * core's encrypted form, as 44 characters of Base64 into out. *size is out's
 * capacity (at least 40; 0 asks for it and receives 45) and, on return, the
 * characters stored (out always ends with a zero). 0, -1 for a refused
 * argument, or the encryption's error (out then holds the text's bytes). */
int TV_IF_CALL tv_if_GetEncryptedPasswordB64(char* password, char* out, uint32_t* size);

/* Checks a smart-card PIN (null, empty or 32 characters and more: asked).
 * 0 right, and *out (may be null) receives a copy released with
 * tv_if_MemFree; -1 cancelled; else the card module's code. Without a card
 * the module's last error, or the last recorded code. */
int TV_IF_CALL tv_if_CardPinCheck(const char* pin, char** out);

/* The process-wide smart-card PIN the selection uses; null empties it. */
void TV_IF_CALL tv_if_SetGlobalCardPin(const char* pin);

/* ---------------------------------------------------------------------------
 * Crypto-core pass-through, encodings and errors
 *
 * The exports named after a crypto-core function take its arguments and give
 * its result unchanged (0 success, else the core's code, also readable with
 * tv_if_GetLastErrorCode). Blobs the core fills are freed with
 * tv_if_cert_MemFree; texts and buffers the library allocates (PEM2BIN,
 * BIN2PEM, DownloadSignCert, DownloadCRLs) with tv_if_MemFree. A missing
 * required argument gives code 3 and the export's failure value without
 * calling the core. None of these shows a window.
 * ------------------------------------------------------------------------- */

/* Frees what the crypto core allocated. */
void TV_IF_CALL tv_if_cert_MemFree(void* p);
/* Signer path validation in the verify calls: 1 on (the start value), 0 off. */
int TV_IF_CALL tv_if_cert_PathValidationOnOff(int on);
/* CP949 text to UTF-8 and back, into a core blob (text without terminator). */
int TV_IF_CALL tv_if_cert_EncodeUTF8(const char* text, CertBlob* out);
int TV_IF_CALL tv_if_cert_DecodeUTF8(const char* utf8, CertBlob* out);
/* Every field of a DER certificate's information; 1 success, 0 failure. */
int TV_IF_CALL tv_if_CertExtract(const uint8_t* der, uint32_t length, CertificateInfo* info);
/* CMS EnvelopedData for a certificate; opening it with an encrypted key and
 * its password (a PasswordValue or plain text). */
int TV_IF_CALL tv_if_cert_EncryptDataByCert(const CertBlob* certificate, const CertBlob* in, CertBlob* out);
int TV_IF_CALL tv_if_cert_DecryptDataByKey(const CertBlob* key, const char* password, const CertBlob* in,
                                           CertBlob* out);
/* Identity values: *present 1 when the certificate carries one; R of a set
 * (its key decrypted with password) with the identity's hash algorithm. */
int TV_IF_CALL tv_if_cert_Get_VID_Information(const CertBlob* certificate, int* present);
int TV_IF_CALL tv_if_cert_Get_R_Information(const CertBlob* certificate, const CertBlob* key,
                                            const char* password, KeyRandomInfo* r, IdentityInfo* info);
/* Digest (TV_HASH_*) into a core blob. */
int TV_IF_CALL tv_if_cert_Hash(int algorithm, const CertBlob* data, CertBlob* out);
/* Wrong-password limit of the process: 0 none; -1 queries it. */
int TV_IF_CALL tv_if_SetWrongPasswordLimit(int limit);
/* 0 when the registration number belongs to the set's certificate (key
 * decrypted with password), or when a one-time hash of it does. */
int TV_IF_CALL tv_if_cert_IdentifyCertificate(const CertBlob* certificate, const CertBlob* key,
                                              const char* password, const char* number);
int TV_IF_CALL tv_if_cert_IdentifyCertificate1Hash(const CertBlob* certificate, const CertBlob* hash);
/* The revocation list (DER) that covers a certificate. */
int TV_IF_CALL tv_if_cert_download_crl(const CertBlob* certificate, CertBlob* crl);
/* CMS verification: mode 1 content inside (out receives it), 2 detached
 * (content holds it); record, when given, is a work record of at least 2,316
 * bytes: u32 word, 260 bytes signer DN, u32 certificate length, the signer's
 * certificate. flags 0. */
int TV_IF_CALL tv_if_cert_CMSVerifySignedDataInfo(CryptoCoreContext* context, int mode, const CertBlob* in,
                                                  CertBlob* content, uint32_t flags, void* record);
/* CA id of a DN (0 the own CA; 0xFFFFFFFF none); name (64 bytes) optional. */
uint32_t TV_IF_CALL tv_if_cert_GetCaNameFromDn(const char* dn, char* name);
/* Address of the certification authority's service. */
int TV_IF_CALL tv_if_CMP_SetCmpConfig(const char* address, int port);
/* A password text (at most 32 bytes) in the core's encrypted form. */
int TV_IF_CALL tv_if_GetEncryptedPassword(const char* plain, PasswordValue* out);

/* A PEM certificate validated with the core's option: 1 valid, 0 not. */
int TV_IF_CALL tv_if_VerifySignCertV2(const char* pem, uint32_t option);
/* The certificate of a DN from the directory (id 0 signing, 1 key
 * management) into a core blob; -1 with code 3 for a missing argument. */
int TV_IF_CALL tv_if_cert_DownloadCertificate(const char* dn, int id, CertBlob* out);

/* Checked forwards: -1 with code 3 when a required argument is missing. */
/* SignedData (DER) verified, its content into out. */
int TV_IF_CALL tv_if_cert_VerifySignedData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
/* A file of SignedData verified; content required (receives the content). */
int TV_IF_CALL tv_if_cert_VerifySignedFile(CryptoCoreContext* context, const char* signedFile, uint32_t flags,
                                           CertBlob* content);
/* Enveloped for the certificate of the context's set. */
int TV_IF_CALL tv_if_cert_EncryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
/* A session key in the context, then SEED-CBC with it: 0 or -1. */
int TV_IF_CALL tv_if_cert_GetSessionKey(CryptoCoreContext* context);
int TV_IF_CALL tv_if_cert_Encrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
int TV_IF_CALL tv_if_cert_Decrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out);
/* File ciphers: with a password under it, else for the context's set. A
 * given password or file name must not be empty. */
int TV_IF_CALL tv_if_cert_EncryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                                      const char* outFile);
int TV_IF_CALL tv_if_cert_DecryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                                      const char* outFile);
/* Verification giving the signer's public key (DER SubjectPublicKeyInfo),
 * and verification against a given one. */
int TV_IF_CALL tv_if_cert_VerifySignedDataAndGetPubKey(CryptoCoreContext* context, const CertBlob* in,
                                                       CertBlob* out, CertBlob* publicKey);
int TV_IF_CALL tv_if_cert_VerifySignedDataUsingPubKey(CryptoCoreContext* context, const CertBlob* in,
                                                      CertBlob* out, const CertBlob* publicKey);
/* The issuing CA's and the root's certificates of a certificate. */
int TV_IF_CALL tv_if_cert_GetCaCertififcates(const CertBlob* certificate, CertBlob* caCertificate,
                                             CertBlob* rootCertificate);
/* A detached signature over a file (flags 0). */
int TV_IF_CALL tv_if_cert_VerifySignedFileWithSignature(CryptoCoreContext* context, const CertBlob* signature,
                                                        const char* file, uint32_t flags);
/* Verification with a work record (see tv_if_cert_CMSVerifySignedDataInfo). */
int TV_IF_CALL tv_if_cert_VerifySignedData_ExtV2(CryptoCoreContext* context, const CertBlob* in,
                                                 CertBlob* out, void* record);
/* A bare SHA-256 RSA signature over data, with certificate (null: the
 * context's set's certificate). */
int TV_IF_CALL tv_if_cert_VerifySignedData_notDecode(CryptoCoreContext* context, const CertBlob* data,
                                                     const CertBlob* signature, const CertBlob* certificate);

/* A PEM certificate validated (chain, dates, revocation): 1 valid, 0 not. */
int TV_IF_CALL tv_if_VerifySignCert(const char* pem);
int TV_IF_CALL tv_if_ValidateCert(const char* pem);
/* The same with the opposite result, 0 valid and 1 not: with pem non-zero
 * certificate is a PEM text, else DER of length bytes. */
int TV_IF_CALL tv_if_VerifySignCert_ebid(int pem, const uint8_t* certificate, uint32_t length);
/* 0 when number belongs to the certificate through R (at most 128 bytes);
 * with pem non-zero the certificate blob's data is a PEM text. -1 for a
 * missing argument or a longer R; else the core's result. */
int TV_IF_CALL tv_if_cert_VerifyCertWithR(const CertBlob* r, const char* number, const CertBlob* certificate,
                                          int pem);
/* The DN's certificate from the directory as a PEM text: 1, or 0 (*out null). */
int TV_IF_CALL tv_if_DownloadSignCert(const char* dn, char** out);
/* The revocation lists of a CA (caPem null or "" for the own CA) as PEM
 * texts: the list of user certificates and that of CA certificates; 1 when
 * both were made, else 0 (the outputs stay as given when the CA text or the
 * core fails). */
int TV_IF_CALL tv_if_DownloadCRLs(const char* caPem, char** userList, char** authorityList);
/* PEM (or bare Base64) to bytes: 1 with *out and *length, else 0 with both
 * cleared. Bytes to a bare Base64 text: 1, else 0 with *out null. */
int TV_IF_CALL tv_if_PEM2BIN(const char* pem, uint8_t** out, uint32_t* length);
int TV_IF_CALL tv_if_BIN2PEM(const uint8_t* data, uint32_t length, char** out);
/* The subject DN of a DER certificate into out (256 bytes, may be null): 1,
 * or 0 for an unreadable certificate (out untouched). */
int TV_IF_CALL tv_if_DnExtract(const uint8_t* der, uint32_t length, char* out);
/* The certificate's public key bits into out (may be null): the
 * extraction's result, 1 success. */
int TV_IF_CALL tv_if_PublicKeyExtract(const uint8_t* der, uint32_t length, PublicKeyBytes* out);
/* Digest into a cleared record: 0, or -1 when the core failed (the record
 * stays cleared). tv_if_cert_Hash_const takes only TV_HASH_SHA1, 5 and
 * TV_HASH_SHA256 (else -1 with code 2208). */
int TV_IF_CALL tv_if_Hash(int algorithm, const CertBlob* data, HashResult* out);
int TV_IF_CALL tv_if_cert_Hash_const(const uint32_t* algorithm, const CertBlob* data, HashResult* out);
/* Extended verification; record optional. A record asking for CMS (see
 * SignedDataVerifyRecord) uses the CMS verifier. _Ext fills the signer and
 * its certificate's information on success; _ExtV2_Integrate hands the
 * record to the core as its work record. */
int TV_IF_CALL tv_if_cert_VerifySignedData_ExtV2_Integrate(CryptoCoreContext* context, const CertBlob* in,
                                                           CertBlob* out, SignedDataVerifyRecord* record);
int TV_IF_CALL tv_if_cert_VerifySignedData_Ext(CryptoCoreContext* context, const CertBlob* in, CertBlob* out,
                                               SignedDataVerifyRecord* record);

/* The code of the last error report of any module of the user (the crypto
 * core's included), and its text in the current language. The text stays
 * valid until the next call; the host does not free it. */
int TV_IF_CALL tv_if_GetLastErrorCode(void);
const char* TV_IF_CALL tv_if_GetLastErrorMsg(void);
/* Frees what the library allocated for the host (null is fine). */
void TV_IF_CALL tv_if_MemFree(void* p);

/* Retired: code 1007 and 0 (use tv_if_EncryptPrivateKey_Ext and
 * tv_if_DecryptPrivateKey_Ext). Arguments are not read. */
int TV_IF_CALL tv_if_EncryptPrivateKey(void);
int TV_IF_CALL tv_if_DecryptPrivateKey(void);
/* Retired: do nothing and return -1. Arguments are not read. */
int TV_IF_CALL tv_if_ShowMsg(void);
int TV_IF_CALL tv_if_SetOldCertUpdateMode(void);
int TV_IF_CALL tv_if_cert_set_static_context(void);
int TV_IF_CALL tv_if_cert_static_context(void);
int TV_IF_CALL tv_if_cert_static_contextV2(void);
int TV_IF_CALL tv_if_cert_static_context_release(void);
int TV_IF_CALL tv_if_set_static_context(void);

/* ---------------------------------------------------------------------------
 * Selection and certification-authority operations
 *
 * Each takes the host's context, lets the user choose a set (a lone set is
 * taken without the selection window unless the host asks for the window),
 * proves a password given in the context, runs the operation and copies the
 * chosen or changed set back into the context. The 6,144-byte forms receive
 * the block back also after a failure (the set that was tried, without a
 * password that proved wrong). Results: 1 success, 0 failure with the code
 * in tv_if_GetLastErrorCode (2500 nothing found, 2501 cancelled, 2417 wrong
 * password given or the wrong-password limit reached, 1000 password entry
 * cancelled, 3 a missing context). They may show windows.
 * ------------------------------------------------------------------------- */

/* Selection: a password the host put into block->password is proved; V2
 * asks the password in the selection window itself. */
int TV_IF_CALL tv_if_CertSetSelect(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertSetSelectV2(CertKeySetBlock* block);
/* Listing: the selection window is always shown. */
int TV_IF_CALL tv_if_CertSetListing(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertSetListingV2(CertKeySetBlock* block);
/* Operations at the certification authority and on the media. */
int TV_IF_CALL tv_if_CertManager_Issue(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_KeyNew(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_CertNew(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_Suspend(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_Revoke(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_Backup(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_Recover(CertKeySetBlock* block);
int TV_IF_CALL tv_if_CertManager_ChangePWD(CertKeySetBlock* block);
/* Password change of a set the user selects; valid old and new values are
 * used, missing ones asked. */
int TV_IF_CALL tv_if_ChangePasswd(const PasswordValue* oldValue, const PasswordValue* newValue);
int TV_IF_CALL tv_if_ChangePasswdV2(SD_API_CONTEXT_NEW* context, const PasswordValue* oldValue,
                                    const PasswordValue* newValue);
/* Selection with the host's own operation word and media flags. */
int TV_IF_CALL tv_if_CertSetSelectExt(SD_API_CONTEXT_NEW* context, uint32_t operationWord,
                                      uint32_t mediaFlags);
/* The operation named by the low 16 bits of operationWord (1 issue, 2
 * reissue, 4 renewal, 8 suspension, 16 revocation, 32 backup, 64 recovery,
 * 128 password change); any other value gives 0 with code 2023. */
int TV_IF_CALL tv_if_CertManager(SD_API_CONTEXT_NEW* context, uint32_t operationWord);

/* The number of certificate sets on every medium (0 when none). */
int TV_IF_CALL tv_if_CountCertSet(void);
/* The list of sets the media hold, without reading them: 0 with *list set,
 * -1 with *list null when nothing was found (code 2500). The host frees the
 * list with tv_if_CertSetResultFree, which sets *list to null (a null
 * argument is ignored) and returns 0. */
int TV_IF_CALL tv_if_CertSetSearch(CertSetNode** list, uint32_t operationWord, uint32_t mediaFlags);
int TV_IF_CALL tv_if_CertSetResultFree(CertSetNode** list);

/* Selection of a set by its subject DN: filter (at most 512 bytes, null for
 * none) narrows the list like the operation text, suffix (null for none)
 * keeps the DNs that end in it; when nothing matches, the scan widens once to
 * every CA. The selection window is shown unless one set is taken alone;
 * askPasswordInDialog asks the password there. The block forms work on a
 * copy and receive the chosen set only on success; First keeps only the
 * first set found. 0 chosen, else minus the last recorded error code (-2500
 * nothing matched, -2501 cancelled, -2417 wrong passwords); -1 for a null
 * argument (code 3). */
int TV_IF_CALL tv_if_SelectFirstMatchedContext(CertKeySetBlock* block, const char* filter,
                                               const char* suffix);
int TV_IF_CALL tv_if_SelectMatchedContext(CertKeySetBlock* block, const char* filter, const char* suffix);
int TV_IF_CALL tv_if_SelectMatchedContextExt(SD_API_CONTEXT_NEW* context, const char* filter,
                                             const char* suffix);

/* ---------------------------------------------------------------------------
 * Signing and decryption with a chosen set
 *
 * The host sets up a core context with tv_if_cert_InitContextApp (the
 * core's result; -1 and code 3 without a context) and usually presets it
 * from a chosen set with tv_if_cert_preset_context (0, or -1 with code 3
 * for a set without certificate or key). The preset context keeps pointing
 * at the host's set, which must outlive its use. A context that names no
 * set selects one first, filtered by the context's subject DN.
 *
 * password may be null; a given one is stored in the set. A token or USIM
 * set is logged into with the PIN the set holds; any other set without a
 * usable password is asked for it once (cancel: code 1000). On success the
 * set keeps the password that worked, so the next call asks nothing. The
 * private key is never decrypted by this library: the crypto core signs with
 * the encrypted key and the password. Blobs the core fills are freed with
 * tv_if_cert_MemFree. Results 0 or -1 (SignFile and DecryptData: the core's
 * result, -1 when it never ran); a context in static mode gives -1 without
 * a code.
 * ------------------------------------------------------------------------- */
int TV_IF_CALL tv_if_cert_InitContextApp(CryptoCoreContext* context, uint32_t application, uint32_t options);
int TV_IF_CALL tv_if_cert_preset_context(CryptoCoreContext* context, CertKeySetBlock* set);
/* SignedData (DER) over data into out. */
int TV_IF_CALL tv_if_cert_SignData(CryptoCoreContext* context, const PasswordValue* password,
                                   const CertBlob* data, CertBlob* out);
/* The same with the core's R option (the identity random value inside). */
int TV_IF_CALL tv_if_cert_SignDataWithR(CryptoCoreContext* context, const PasswordValue* password,
                                        const CertBlob* data, CertBlob* out, int rOption);
/* The signature and the one-time hash of the resident registration number
 * with the set's identity value into hashOut; a null or empty number is
 * asked (cancel: -1, code 3). */
int TV_IF_CALL tv_if_cert_SignDataWith1HashedVID(CryptoCoreContext* context, const PasswordValue* password,
                                                 const char* number, const CertBlob* data, CertBlob* out,
                                                 CertBlob* hashOut);
/* SignedData of a file into another (flags 0). */
int TV_IF_CALL tv_if_cert_SignFile(CryptoCoreContext* context, const PasswordValue* password,
                                   const char* inFile, const char* outFile, uint32_t flags);
/* EnvelopedData for the set's certificate opened into out. */
int TV_IF_CALL tv_if_cert_DecryptData(CryptoCoreContext* context, const PasswordValue* password,
                                      const CertBlob* in, CertBlob* out);
/* A bare SHA-256 RSA signature over data (flags 0). */
int TV_IF_CALL tv_if_cert_SignData_notEncode(CryptoCoreContext* context, const PasswordValue* password,
                                             const CertBlob* data, CertBlob* signature, int flags);
/* CMS SignedData with the core's options and extra certificates (may be null). */
int TV_IF_CALL tv_if_cert_CMSSignDataInfo(CryptoCoreContext* context, const PasswordValue* password,
                                          const CertBlob* data, CertBlob* out, uint32_t flags,
                                          const CertBlob* extraCertificates);
/* The same straight through the core with the context as it stands: no
 * selection, no password step. */
int TV_IF_CALL tv_if_cert_CMSSignDataInfo_directCM(CryptoCoreContext* context, uint32_t unused,
                                                   const CertBlob* data, CertBlob* out, uint32_t flags,
                                                   const CertBlob* extraCertificates);

/* ---------------------------------------------------------------------------
 * Certificate viewer
 * ------------------------------------------------------------------------- */

/* Shows the context's certificates (signing, key management, issuing CA,
 * root CA) in the viewer until the user closes it. A null context shows
 * nothing. Nothing is allocated for the host and the context is only read.
 * Always 0. */
int TV_IF_CALL tv_if_ViewCertificate(SD_API_CONTEXT_NEW* context);

/* ---------------------------------------------------------------------------
 * Phone transfer relay, PC identity, MAC address and banner
 * ------------------------------------------------------------------------- */

/* Replaces the relay server address of the slot that the configuration
 * value "ICRP_SEVER" chooses (bit 0 set: the primary) and the port: 0, or -1
 * for a null or empty text or one of 1,024 characters or more. Only a
 * dotted quad makes later relay calls work (else they give 11001). */
int TV_IF_CALL tv_if_Set_TradeSerVerIPNPort(const char* server, uint32_t port);

/* Smartphone transfer through the relay server of the "ICRP_SEVER" slot and
 * the port of tv_if_Set_TradeSerVerIPNPort; the first argument is not read.
 * tv_if_cert_export_mobile asks for the number the phone shows in the
 * approval-number dialog and sends the set (the key-management pair only
 * when both of its blobs hold data); tv_if_cert_import_mobile makes a number,
 * shows it for the user to type into the phone, and on confirmation fetches
 * the set into the four blobs, which must be {0, null} on entry (heap copies
 * afterwards, released with tv_if_MemFree; a pair that did not come stays
 * {0, null}). 0 done, -1 cancelled (code 2501), else the relay code (the
 * last error: the relay code when sending, 1015 when receiving). */
int TV_IF_CALL tv_if_cert_export_mobile(uint32_t unused, const CertBlob* key, const CertBlob* certificate,
                                        const CertBlob* kmKey, const CertBlob* kmCertificate);
int TV_IF_CALL tv_if_cert_import_mobile(uint32_t unused, CertBlob* key, CertBlob* certificate,
                                        CertBlob* kmKey, CertBlob* kmCertificate);
/* The whole transfer in one call. export_ToMobile lets the user select a set
 * of any CA on any medium in the selection window, with its password proved
 * there, and sends it as tv_if_cert_export_mobile does; import_FromMobile
 * receives a set as tv_if_cert_import_mobile does and stores it on the
 * medium the user chooses (any but a security token). 0 done, -1 otherwise
 * (the code in tv_if_GetLastErrorCode). */
int TV_IF_CALL tv_if_cert_export_ToMobile(void);
int TV_IF_CALL tv_if_cert_import_FromMobile(void);

/* The hardware identity of the PC (1,140 bytes, filled by
 * tv_if_GetPCIdentity). Texts are NUL-terminated within their fields. */
typedef struct PcIdentity {
    uint8_t resultFlags;   /* TV_PCID_* */
    char windowsName[128]; /* "Windows 10", "Windows XP", ... */
    char cpuBrand[128];    /* the processor's brand text */
    uint8_t diskType;      /* 1 fixed device, 3 other, 0 not reported */
    uint8_t diskPosition;  /* 1 even drive or target number, 2 odd, 0 not reported */
    char diskModel[128];
    char diskSerial[101];
    char adapterName[128]; /* the system's adapter identifier */
    char adapterDescription[256];
    char mac[13]; /* 12 hexadecimal digits; "000000000000" without an adapter */
    char currentMac[13];
    char ipAddress[16];
    char subnetMask[16];
    char gateway[16];
    uint8_t reserved1[2];     /* zero */
    uint32_t dhcpEnabled;     /* the system's flag */
    char macFingerprint[29];  /* base64 of the SHA-1 of mac (28 characters) */
    char diskFingerprint[29]; /* base64 of the SHA-1 of diskSerial */
    uint8_t reserved2[130];   /* zero */
} PcIdentity;
TV_IF_ASSERT(sizeof(PcIdentity) == 1140, "PcIdentity is 1,140 bytes");
TV_IF_ASSERT(offsetof(PcIdentity, cpuBrand) == 129, "cpuBrand");
TV_IF_ASSERT(offsetof(PcIdentity, diskType) == 257, "diskType");
TV_IF_ASSERT(offsetof(PcIdentity, diskModel) == 259, "diskModel");
TV_IF_ASSERT(offsetof(PcIdentity, diskSerial) == 387, "diskSerial");
TV_IF_ASSERT(offsetof(PcIdentity, adapterName) == 488, "adapterName");
TV_IF_ASSERT(offsetof(PcIdentity, adapterDescription) == 616, "adapterDescription");
TV_IF_ASSERT(offsetof(PcIdentity, mac) == 872, "mac");
TV_IF_ASSERT(offsetof(PcIdentity, currentMac) == 885, "currentMac");
TV_IF_ASSERT(offsetof(PcIdentity, ipAddress) == 898, "ipAddress");
TV_IF_ASSERT(offsetof(PcIdentity, subnetMask) == 914, "subnetMask");
TV_IF_ASSERT(offsetof(PcIdentity, gateway) == 930, "gateway");
TV_IF_ASSERT(offsetof(PcIdentity, dhcpEnabled) == 948, "dhcpEnabled");
TV_IF_ASSERT(offsetof(PcIdentity, macFingerprint) == 952, "macFingerprint");
TV_IF_ASSERT(offsetof(PcIdentity, diskFingerprint) == 981, "diskFingerprint");
TV_IF_ASSERT(offsetof(PcIdentity, reserved2) == 1010, "reserved2");

#define TV_PCID_ADAPTER 0x01u
#define TV_PCID_DISK 0x02u
#define TV_PCID_CPU 0x04u
#define TV_PCID_MAC_FINGERPRINT 0x10u
#define TV_PCID_DISK_FINGERPRINT 0x20u

/* Options of tv_if_GetPCIdentity. Parts: with no bit outside 0xEE all three
 * run, otherwise only those named. */
#define TV_PCID_OPT_ADAPTER 0x001u
#define TV_PCID_OPT_DISK 0x010u
#define TV_PCID_OPT_CPU 0x100u
#define TV_PCID_OPT_FILTERED 0x002u      /* the filtered adapter choice */
#define TV_PCID_OPT_KEEP_VIRTUAL 0x008u  /* it keeps virtual, Bluetooth, VPN, loopback */
#define TV_PCID_OPT_UNSWAPPED 0x020u     /* Windows 8 and later: the unswapped disk serial */
#define TV_PCID_OPT_STORAGE_FIRST 0x040u /* the disk probes start with the storage query */
#define TV_PCID_OPT_FIX_SERIAL 0x080u    /* the serial's characters exchanged in pairs */

/* Fills identity (zero-filled first) and writes one version line to the
 * process's standard output. Needs a decrypted private key or an accepted
 * session-service access code in this process (else 2044). 0; 3 without a
 * record; 5 when no version information is to be had; the code is also the
 * last error. A part that fails leaves its flag clear and the result 0. */
int TV_IF_CALL tv_if_GetPCIdentity(PcIdentity* identity, uint32_t options);

/* MAC and IPv4 address texts of the network adapters into out (size bytes,
 * always terminated within them). Options: the low 4 bits the form (0 the
 * MAC, 12 lower-case hexadecimal digits; 1 "MAC;IP;"; 2 the IP), the next 4
 * the adapter (0 the first usable one, 1 the one the TCP/IP configuration
 * names, 2 to 15 every adapter, each entry followed by "|"). 1 on success;
 * 0 with code 5500 otherwise. */
uint32_t TV_IF_CALL tv_if_GetMacAddress(char* out, int32_t size, uint32_t options);

/* Downloads the signed banner at url (http:// or https://, at most 256
 * characters) once, has its signer checked, stores the bitmap in the user's
 * certificate folder under name (empty: made from the host; at most 256
 * characters) and makes it the banner of the dialogs. A banner already on
 * disk is used without a download. 1 when the banner is in place, else 0
 * with the code in the last error (5600 bad URL, 5601 and 5602 network,
 * 2423 a wrong signer, the crypto core's code for a bad signature). */
int TV_IF_CALL tv_if_SetLogoURL(const char* url, const char* name);

/* ---------------------------------------------------------------------------
 * App signing through the smartphone signing app
 * ------------------------------------------------------------------------- */

#pragma pack(push, 1)
/* The request, passed by value (408 bytes). */
typedef struct PocketkeySignRequest {
    uint32_t opcode;    /* 1, 2, 4, 7 or 8 */
    char pathPart1[10]; /* the request path is "%s/%s/%s" of the three parts */
    char pathPart2[80];
    char pathPart3[80];
    char optionalText[202]; /* empty: not sent */
    const uint8_t* data;    /* the data to sign */
    uint32_t dataLength;
    uint32_t reserved;         /* always sent as 2 */
    uint32_t words[3];         /* passed on */
    const char* optionalText2; /* null: not sent */
    uint32_t serverChoice;     /* non-zero the primary service address, 0 the secondary */
} PocketkeySignRequest;
/* The result, allocated by the host and filled on success (431 bytes). */
typedef struct PocketkeySignResult {
    char* signedText;      /* heap; released with tv_if_MemFree */
    uint32_t signedLength; /* the terminating zero included */
    char subjectDn[301];   /* the signer's */
    char text1[51];        /* from the app's result */
    char text2[51];
    uint8_t unused; /* not written */
    uint32_t word1;
    uint32_t word2;
    char text3[11];
} PocketkeySignResult;
#pragma pack(pop)
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4
TV_IF_ASSERT(sizeof(PocketkeySignRequest) == 408, "PocketkeySignRequest is 408 bytes");
TV_IF_ASSERT(offsetof(PocketkeySignRequest, optionalText) == 174, "optionalText");
TV_IF_ASSERT(offsetof(PocketkeySignRequest, data) == 376, "data");
TV_IF_ASSERT(offsetof(PocketkeySignRequest, optionalText2) == 400, "optionalText2");
TV_IF_ASSERT(offsetof(PocketkeySignRequest, serverChoice) == 404, "serverChoice");
TV_IF_ASSERT(sizeof(PocketkeySignResult) == 431, "PocketkeySignResult is 431 bytes");
TV_IF_ASSERT(offsetof(PocketkeySignResult, text1) == 309, "text1");
TV_IF_ASSERT(offsetof(PocketkeySignResult, text2) == 360, "text2");
TV_IF_ASSERT(offsetof(PocketkeySignResult, word1) == 412, "word1");
TV_IF_ASSERT(offsetof(PocketkeySignResult, text3) == 420, "text3");
#endif

/* Has the data signed in the smartphone app through tvpcgateway.dll and
 * blocks until the user has answered there. With temporaryKey 1 a key pair
 * is made into the context first and its public key travels with the data.
 * On success the signer's certificate is in the context's signing block
 * (medium 8) and result holds the signed text. 0 signed; -1 refused or
 * failed before or at the gateway (2501 cancelled in the app); -2 the signed
 * data did not decode, held no certificate or did not fit. */
int TV_IF_CALL tv_if_PocketkeyApp_SignService(uint32_t hostWord, PocketkeySignRequest request,
                                              uint32_t temporaryKey, SD_API_CONTEXT_NEW* context,
                                              PocketkeySignResult* result);
/* Replaces the primary (which not 0) or secondary signing service address
 * and the port: 0, or -1 for a null or empty text or one of 1,024 characters
 * or more. */
int TV_IF_CALL tv_if_Set_AppSignServiceSerVerIPNPort(uint32_t which, const char* server, uint32_t port);
/* *out receives a heap copy (tv_if_MemFree) of the value of the first
 * "$r=", "$dn=" or "$data=" token the key begins with, up to the next "$";
 * empty when absent or for any other key. Returns 0. */
int TV_IF_CALL tv_if_MsgGetToken(const char* message, const char* key, char** out);

/* ---------------------------------------------------------------------------
 * Root certificates of the accredited authority and the expiry state
 * ------------------------------------------------------------------------- */

/* Installs a root certificate (DER in root, the caller's) into the shared CA
 * folder as "<fingerprint>_<serial>.der" after the user confirmed its
 * fingerprint; mode 2 also installs the second accredited root when it is
 * missing. 0 installed or already present; -1 no or unreadable certificate
 * (2205), or a root file that could not be written (the writer's code);
 * -2 the user refused (2062). */
int TV_IF_CALL tv_if_VerifyRootCertUserConfirm(const CertBlob* root, int mode);
/* Mode 1 turns the core's compatibility mode on and returns its result; any
 * other mode turns it off, installs any missing accredited root with the
 * user's confirmation and returns 0. */
int TV_IF_CALL tv_if_SetApiCompatibleMode(int mode);
/* Expiry state of the block's certificate: 0 valid, 1 inside its last 60
 * days, 2 expired (a system-modal warning is shown, code 2001), -1 a null
 * block (code 3) or an unreadable certificate. Shows no other notice. */
int TV_IF_CALL tv_if_CertificateStatus(const CertKeySetBlock* block);

/* ---------------------------------------------------------------------------
 * PKCS#12 import and export
 *
 * A password argument may be null or empty: the password prompt asks it then
 * (a cancelled prompt gives code 1000). At most 32 bytes of a password are
 * used. Blobs the crypto core fills are released with tv_if_cert_MemFree;
 * blobs and pointers the library makes for the host with tv_if_MemFree.
 * ------------------------------------------------------------------------- */

/* Reads a PKCS#12 file into the host's context: a signing pair, a
 * key-management pair or both (key-set kind 0, 1 or 2), CA id TV_CA_PKCS12,
 * medium and target TV_MEDIUM_HARDDISK, the subject DN as the signing block's
 * location and DN, and the password as the current password. 0; 3 for a null
 * context; 1000 cancelled; the core's code; -1 with 1008 when a key or
 * certificate does not fit its field or cannot be read (the context is then
 * unchanged). */
int TV_IF_CALL tv_if_cert_SetContextbyReadP12(const char* file, SD_API_CONTEXT_NEW* context,
                                              const char* password);
/* The pairs of a PKCS#12 file as core blobs (keys encrypted under the same
 * password); kind receives the core's content kind. The core's result, or -1
 * when the prompt was cancelled. */
int TV_IF_CALL tv_if_cert_importp12_New(const char* password, const char* file, CertBlob* signKey,
                                        CertBlob* signCertificate, CertBlob* kmKey, CertBlob* kmCertificate,
                                        int* kind);
/* One pair from a PKCS#12 in memory; caCertificates (optional) receives the
 * rest. The core's result, or -1 when the prompt was cancelled. */
int TV_IF_CALL tv_if_cert_importp12(const char* password, const CertBlob* pkcs12, CertBlob* key,
                                    CertBlob* certificate, CertBlob* caCertificates);
/* Stores a context read from PKCS#12 as a hard-disk set in its CA's home
 * folder, a folder named by the certificate's subject DN. 0; the sum of the
 * file writers' results; -1 for a null context, an unreadable certificate,
 * a DN that is no plain folder name (code 4) or an unknown CA (code 4). */
int TV_IF_CALL tv_if_StoreContextP12(SD_API_CONTEXT_NEW* context);
/* The PKCS#12 of a pair and its CA certificates, friendly name the subject
 * DN: into out (a core blob) when given, else into a ".pfx" file the user
 * picks in a save dialog (-1 with 2501 when cancelled, -1 with 2022 when not
 * written). 0 or an error. _New adds an optional key-management pair. */
int TV_IF_CALL tv_if_cert_exportp12(const char* password, const CertBlob* key, const CertBlob* certificate,
                                    CertBlob* out);
int TV_IF_CALL tv_if_cert_exportp12_New(const char* password, const CertBlob* key,
                                        const CertBlob* certificate, const CertBlob* kmKey,
                                        const CertBlob* kmCertificate, CertBlob* out);
/* Lets the user choose a set (password entry in the selection when password
 * is null or empty) and hands over its PKCS#12 under the proved password:
 * *data (tv_if_MemFree) and *length, both 0 on failure. 1 success, 0
 * failure, -1 with 3 for a null out pointer. */
int TV_IF_CALL tv_if_GetPkcs12Ptr(const PasswordValue* password, uint8_t** data, uint32_t* length);
/* The same with a subject filter, and with wantR the set's identity value R
 * in r; both blobs are the library's (tv_if_MemFree). 0 or an error. */
int TV_IF_CALL tv_if_GetPkcs12PtrWithR(const char* filter, const PasswordValue* password, CertBlob* pkcs12,
                                       CertBlob* r, int wantR);
/* The same searching every CA: 0 with the outputs written, 1 with them
 * untouched. */
int TV_IF_CALL tv_if_GetPkcs12PtrWithR_ebid(const char* filter, const PasswordValue* password, uint8_t** data,
                                            uint32_t* length, uint8_t** rData, uint32_t* rLength, int wantR);

/* ---------------------------------------------------------------------------
 * Storing, reading, moving and removing a set on a given medium
 *
 * Blocks and contexts stay the host's. Exports taking a CertKeySetBlock work
 * on a copy: the host's block is not changed.
 * ------------------------------------------------------------------------- */

/* Writes the context's set onto its medium under its certificate's subject
 * DN (CA id and position become 0): 0 written, else the write's result; -1
 * for a null context or an unreadable certificate. */
int TV_IF_CALL tv_if_StoreContext(SD_API_CONTEXT_NEW* context);
/* Reads the listed set into the zero-filled context (a smart card asks its
 * PIN): 1 read, the read's error, or -1 for a null argument or a cancelled
 * PIN. */
int TV_IF_CALL tv_if_CurrentCertSetRead(const CertSetNode* node, SD_API_CONTEXT_NEW* context);
/* Removes the set from its medium (a token or USIM is logged in with the
 * block's driver and PIN first). 1 removed, 0 not. */
int TV_IF_CALL tv_if_RemoveFromMedia(CertKeySetBlock* block);
int TV_IF_CALL tv_if_RemoveFromMediaExt(SD_API_CONTEXT_NEW* context);
/* Copies the set from its medium to its target medium (nothing is done when
 * they are the same). A set on a PKCS#11 token or a USIM never gives up its
 * key: 0 with 7103. _Ext asks the target in the storage choice when none
 * other is set. 1 or 0. */
int TV_IF_CALL tv_if_ChangeStorageMedia(const CertKeySetBlock* block);
int TV_IF_CALL tv_if_ChangeStorageMediaExt(SD_API_CONTEXT_NEW* context);
/* Fetches the current certificate of the block's subject DN from the
 * directory and writes it over the set's certificate on its medium. 1 or 0;
 * a directory certificate of another key is not written (0 with 2078). */
int TV_IF_CALL tv_if_UpdateSignCert(const CertKeySetBlock* block);
/* Writes the block's key ("signPri.key") and certificate ("signCert.der"),
 * those it holds, into the hard-disk folder named by its operationText,
 * which must be one plain folder name (else 0 with code 4); a length past
 * its field writes nothing (0 with code 1008). 1 or 0. */
int TV_IF_CALL tv_if_RestoreCertificateInfo(const CertKeySetBlock* block);
/* 1 when the medium (MediumCode) is switched on and ready, else 0 with 1024
 * (switched off), 3999 (no free space) or 1011 (not ready). */
int TV_IF_CALL tv_if_SelectStorageCheck(uint8_t medium);
/* The removable and fixed drives (with CD-ROM drives when asked) as in the
 * drive list of the media layer: out (null, or 105 bytes) receives the
 * four-byte roots; returns their number. */
int TV_IF_CALL tv_if_GetRemovableList(char* out, int withCdRom);
/* The storage choice: every medium but leftOut (a MediumCode; one drive
 * stands for every removable drive; 0 leaves none out). title is not shown.
 * 0 with *medium the chosen MediumCode (a smart-card PIN entered there
 * becomes the process-wide card PIN), -1 cancelled (code 2501) or a null
 * medium (code 3, nothing shown). */
int TV_IF_CALL tv_if_SelectStorage(const char* title, uint8_t leftOut, uint8_t* medium);

/* ---------------------------------------------------------------------------
 * Cloud certificate store: configuration and switches
 *
 * The cloud paths reach the store through the cloud client module
 * ZizodIDOZ.dll, loaded on the first cloud call from the folder of
 * tv_if_SetEnvPath (else by its bare name). Failures of every cloud export
 * leave their code in tv_if_GetLastErrorCode: 30003 the client module is
 * missing, 30004 it does not load or gives no client, any other code the
 * client's refusal of its initialisation.
 * ------------------------------------------------------------------------- */

/* The client's configuration: texts 1 to 10 (1 required, 2 to 10 may be
 * null or empty), the customer id, texts 12, 13 and 14 (all required), a flag
 * word handed on as given and a time-out in milliseconds (below 1000 means
 * 5000, above 10000 means 10000). Texts are ANSI; at most 127 characters for
 * texts 1 to 10 and the customer id (63 bytes), 1,023 for texts 12 and 13,
 * 49 for text 14. 0 stored, and the next cloud call starts the client again
 * with it; -1 with nothing changed for a missing or over-long text. */
int TV_IF_CALL tv_if_Set_CloudConfig(const char* text1, const char* text2, const char* text3,
                                     const char* text4, const char* text5, const char* text6,
                                     const char* text7, const char* text8, const char* text9,
                                     const char* text10, const char* customerId, const char* text12,
                                     const char* text13, const char* text14, uint32_t option,
                                     uint32_t timeoutMs);
/* Process-wide switches; each returns 0. Non-zero: the cloud list leaves out
 * expired certificates and those whose end date cannot be read. */
int TV_IF_CALL tv_if_Set_Show_OnlyValidateCloudCert_flag(int value);
/* Above 0: cloud PINs are typed on the on-screen keypad even when a
 * keyboard-security kit is configured (without a kit they always are). */
int TV_IF_CALL tv_if_Cloud_KeyPadUse(int value);
/* Non-zero: a cloud PIN may be proved again without the cloud. */
int TV_IF_CALL tv_if_NotCloudConnect_PinCheckPossibleOnOff(int value);
/* Non-zero: the sign-up's user-data dialog hides its auto-connect box. */
int TV_IF_CALL tv_if_Cloud_AutoConnectCheckBoxHide(int value);
/* 0: the sign-up offers no phone registered abroad; kept as given. */
int TV_IF_CALL tv_if_Cloud_AbroadPhoneAuthenticationOnOff(uint32_t value);
/* The signed-in cloud user's id, ANSI, into out (at least 128 bytes, the
 * caller's). 0, with an empty text when nobody is signed in; -1 for a null
 * out (2023), a client that cannot be started, or an id too long for out
 * (1008). */
int TV_IF_CALL tv_if_Cloud_GetCurrentUserID(char* out);

/* ---- Cloud certificate store: the signed-in user -------------------------- */

/* Asks the cloud client about its signed-in user (the client is loaded and
 * initialised first when needed). mode 1: 0 when a user is signed in; mode
 * 2: signs out without asking, 1; any other mode shows the user's name and
 * phone in a window with a button to sign out: 1 when the user signed out
 * there, else 0. -1 with LastErrorCode when the client cannot be made ready
 * or no user is signed in (30001). */
int TV_IF_CALL tv_if_Connected_CloudUser_Confirm(int mode);

/* ---------------------------------------------------------------------------
 * Cloud certificate store: selection and operations
 *
 * Each runs on the calling thread, makes the cloud client ready and a user
 * signed in (the client may show the sign-up dialogs), and returns 0 for
 * success or -1 with the reason in tv_if_GetLastErrorCode. Nothing is
 * allocated for the host.
 * ------------------------------------------------------------------------- */

/* Option bits of tv_if_CloudCertSetSelectExt. */
enum {
    TV_CLOUD_SELECT_LIST_ON_NO_MATCH = 0x01, /* no DN match: the list, not the upload offer */
    TV_CLOUD_SELECT_NO_FALLBACK = 0x04,      /* empty store or no match: -1 with 2500 */
    TV_CLOUD_SELECT_DISCONNECT = 0x08,       /* with 0x04: also sign the user out */
    TV_CLOUD_SELECT_RENEWAL_OFFER = 0x10,    /* a certificate close to its end offers renewal */
    TV_CLOUD_SELECT_LOCK_TO_CALLER = 0x20    /* a locked certificate gives 20012; five wrong
                                                offline PINs give 30100 */
};
/* Fills the host's context with a stored set: the context's operationText
 * names the wanted certificate by DN (empty: the user picks from the list).
 * On success the whole context holds the set (medium 7, keys, certificates,
 * a current password under which the keys open). 0 selected; -1 failed;
 * -3 the user asked for renewal (the context then holds only the DN in
 * operationText and subjectDn). */
int TV_IF_CALL tv_if_CloudCertSetSelectExt(SD_API_CONTEXT_NEW* context, uint32_t options);
/* A new certificate issued by the authority straight into the store; the
 * context carries reference number and authorisation code (asked when
 * empty) and may hold "NO_CPS" in operationText. On success the context is
 * zeroed but for medium 7 and the new set's name in operationText. */
int TV_IF_CALL tv_if_IssueCert_toCloud(SD_API_CONTEXT_NEW* context);
/* Renewal of a stored certificate (picked by the DN in operationText, else
 * from the list; context may be null); the renewed set is stored back. */
int TV_IF_CALL tv_if_CertNew_toCloud(SD_API_CONTEXT_NEW* context);
/* A set of the PC's hard disk or removable drives copied into the store
 * under a new cloud PIN; context (may be null) gives a subject filter. */
int TV_IF_CALL tv_if_UploadPCtoCloud(SD_API_CONTEXT_NEW* context);
/* Deletes the certificate the user picks and proves with its PIN. */
int TV_IF_CALL tv_if_DeleteCert_inCloud(void);
/* Changes a stored certificate's PIN; a DN in the context's operationText
 * picks it without the list (context may be null; only that text is read). */
int TV_IF_CALL tv_if_CertChangePin_inCloud(SD_API_CONTEXT_NEW* context);
/* Downloads the certificate the user picks onto a medium of the PC under a
 * new password typed twice. */
int TV_IF_CALL tv_if_DownloadCloudtoPC(void);
/* Shows the devices that connect to the account automatically. The
 * argument is not used. 0 after the dialog, -1 when the lists failed. */
int TV_IF_CALL tv_if_Cloud_AutoConnected_Device(int unused);
/* Withdraws from the service after the user confirms: 0 withdrawn, declined
 * or refused by the client (the user has been told which, and a refusal
 * leaves the last-error code as it was); -1 only when the opening failed. */
int TV_IF_CALL tv_if_CloudUser_DeleteAccount(int unused);

#ifdef __cplusplus
}
#endif

#endif /* TARVOIF_H */
