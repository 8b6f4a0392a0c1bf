// Values that differ from one deployment of the library to another. Every
// value has a default here; a deployment builds with
// -DTARVO_DEPLOYMENT_HEADER=/path/to/its/own.h, a header that defines the
// macros it wants to change before the defaults below are seen.
//
// Default servers are loopback and default web hosts end in ".example", so
// that a build without a deployment header never reaches a real service.
#pragma once

#ifdef TARVO_DEPLOYMENT_HEADER
#include TARVO_DEPLOYMENT_HEADER
#endif

// Session service access: tv_if_SetSessionServicePort accepts the access code
// that equals the port multiplied by this number, modulo 2^32. The host
// vendor and the library's deployment agree on it; it must be odd, so that
// no two ports share an access code.
#ifndef TARVO_SESSION_ACCESS_MULTIPLIER
#define TARVO_SESSION_ACCESS_MULTIPLIER 0x9E3779B1u
#endif

// Web address of the accredited root authority: its page on security-token
// drivers lies at "/certs/hsm.html" below it.
#ifndef TARVO_ROOT_AUTHORITY_WEB
#define TARVO_ROOT_AUTHORITY_WEB "http://rootca.example"
#endif

// Relay server of the phone transfer: two IPv4 addresses (dotted quads; the
// configuration value "ICRP_SEVER" bit 0 picks the primary) and the TCP port.
#ifndef TARVO_RELAY_PRIMARY_SERVER
#define TARVO_RELAY_PRIMARY_SERVER "127.0.0.1"
#endif
#ifndef TARVO_RELAY_SECONDARY_SERVER
#define TARVO_RELAY_SECONDARY_SERVER "127.0.0.1"
#endif
#ifndef TARVO_RELAY_SERVER_PORT
#define TARVO_RELAY_SERVER_PORT 10500u
#endif

// The subject DN of the operator's banner-signing certificate, as the crypto
// core writes DNs; a banner signed by anyone else is refused.
#ifndef TARVO_BANNER_SIGNER_DN
#define TARVO_BANNER_SIGNER_DN "cn=Tarvo Banner Signer,ou=Banner,o=Tarvo Example,c=KR"
#endif

// The smartphone signing service: two addresses (the request chooses) and
// the port, handed to the signing gateway.
#ifndef TARVO_APPSIGN_PRIMARY_SERVER
#define TARVO_APPSIGN_PRIMARY_SERVER "127.0.0.1"
#endif
#ifndef TARVO_APPSIGN_SECONDARY_SERVER
#define TARVO_APPSIGN_SECONDARY_SERVER "127.0.0.1"
#endif
#ifndef TARVO_APPSIGN_SERVER_PORT
#define TARVO_APPSIGN_SERVER_PORT 7000u
#endif

// Web host of the mobile USIM certificate service; its install page is
// opened when no USIM driver is configured.
#ifndef TARVO_USIM_SERVICE_HOST
#define TARVO_USIM_SERVICE_HOST "https://usim.example"
#endif

namespace tarvo::deployment {

inline constexpr char kRootAuthorityWeb[] = TARVO_ROOT_AUTHORITY_WEB;

inline constexpr unsigned kSessionAccessMultiplier = TARVO_SESSION_ACCESS_MULTIPLIER;
inline constexpr char kUsimServiceHost[] = TARVO_USIM_SERVICE_HOST;
static_assert(kSessionAccessMultiplier % 2 == 1, "the session access multiplier must be odd");

inline constexpr unsigned kRelayServerPort = TARVO_RELAY_SERVER_PORT;
inline constexpr char kBannerSignerDn[] = TARVO_BANNER_SIGNER_DN;
inline constexpr unsigned kAppSignServerPort = TARVO_APPSIGN_SERVER_PORT;

} // namespace tarvo::deployment

// Web pages the certificate dialogs open. The management site serves the
// renewal pages when the host set no renewal address; the root authority
// publishes the root certificates' hash values and the token drivers.
#ifndef TARVO_MANAGEMENT_SITE
#define TARVO_MANAGEMENT_SITE "https://www.certificates.example"
#endif
#ifndef TARVO_ROOT_AUTHORITY_SITE
#define TARVO_ROOT_AUTHORITY_SITE "https://www.rootca.example"
#endif
#ifndef TARVO_ROOT_HASH_PAGE
#define TARVO_ROOT_HASH_PAGE TARVO_ROOT_AUTHORITY_SITE "/rootca/hash.html"
#endif

namespace tarvo::deployment {
inline constexpr const char* kManagementSite = TARVO_MANAGEMENT_SITE;
inline constexpr const char* kRootAuthoritySite = TARVO_ROOT_AUTHORITY_SITE;
inline constexpr const char* kRootHashPage = TARVO_ROOT_HASH_PAGE;
} // namespace tarvo::deployment

// The optional entropy the cloud client's secrets are protected with (the
// platform's data protection for the current user): a UTF-16 text whose
// terminating zero character is part of the entropy. Every protector and
// unprotector of one deployment must agree on it.
#ifndef TARVO_CLOUD_SECRET_ENTROPY
#define TARVO_CLOUD_SECRET_ENTROPY L"DAZIZEV"
#endif
