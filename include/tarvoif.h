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
 * also when the registry switch is off). */
int TV_IF_CALL tv_if_SetKeySaferMode(int mode);

/* Per-thread modal mode: a window (HWND) switches it on and registers the
 * window as the calling thread's host window, returning 1 when registered;
 * null switches it off and returns 0. */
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

#ifdef __cplusplus
}
#endif

#endif /* TARVOIF_H */
