// Shared set-up of the media tests: configuration values, the stand-in
// card and USB key, and one certificate set issued by the core's local CA.
#pragma once

#include "media/upcalls.h"
#include "tarvoif.h"
#include "tests/support/config.h"
#include "tests/support/host_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvo::test {

inline constexpr char kCardPin[] = "12345678";
inline constexpr char kKeyPin[] = "24682468";

// The user's local application-data folder, where the stand-in card and
// USB key keep their records.
std::string LocalAppData();
// Removes a folder with everything in it.
void RemoveTree(const std::string& folder);

// The stand-in card: state "none", "new" or "old", PIN and tries left.
void SetCard(const char* state, const char* pin = kCardPin, int tries = 5);
// The stand-in USB key: attached or not, the module that sees it, its PIN
// ("" opens without one) and tries left.
void SetUsbKey(bool present, const char* pin = "", int tries = 5, const char* module = "rozarizida.dll");
// Makes a USB-key module the one in use, released until its next use.
void UseUsbModule(const char* name);
// Removes every record of the stand-in card and key.
void ClearStandinMedia();
// Only the stand-in USB key, attached and in use through its module.
void AttachUsbKeyAlone();

// One set issued once per program; a copy for each test.
const SD_API_CONTEXT_NEW& IssuedSet();
// Decrypts a block's signing key with the issued set's password: the core's
// result, and in r the R the key carries.
int OpenWithIssuedPassword(const CertKeySetBlock& block, KeyRandomInfo& r);
// R of the issued set's signing key, from decrypting it.
std::string IssuedRandom();
// The password of the issued set.
const char* IssuedPassword();

// The issued set on a medium, and an empty context on one, each with the
// card PIN and, when one is given, a password.
HostSet SetOn(uint8_t medium, const char* password = nullptr);
HostSet EmptyOn(uint8_t medium, const char* password = nullptr);

// The media layer's password and PIN prompts answered without a dialog while
// this lives: each takes the next answer, and null or none left cancels.
// asked holds what each prompt was asked with: "pin <mode>", or the password
// prompt's "password <mode> <caption>".
struct TypedAnswers {
    explicit TypedAnswers(std::vector<const char*> answers);
    ~TypedAnswers();
    std::vector<const char*> answers;
    std::vector<std::string> asked;
    ReplacedUpcalls<MediaUpcalls> replaced;
};

} // namespace tarvo::test
