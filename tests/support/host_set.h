// A host's records as a test fills and holds them.
#pragma once

#include "foundation/secret.h"
#include "tarvoif.h"

#include <cstring>
#include <memory>

namespace tarvo::test {

// Puts a plain password text into a password field.
inline void SetPassword(PasswordValue& field, const char* text) {
    std::memset(&field, 0, sizeof(field));
    std::strncpy(reinterpret_cast<char*>(field.bytes), text, sizeof(field.bytes) - 1);
}

// A host's set as the test holds it carries the passwords and the card PIN
// that the freed-block look searches for. Its memory goes back to the heap
// the library and the core take from, and a block they are given there and
// free again would still show those bytes: so it is wiped before it goes.
using HostSet = std::unique_ptr<SD_API_CONTEXT_NEW, WipedDelete<SD_API_CONTEXT_NEW>>;

// An empty set, or a copy of one.
inline HostSet NewHostSet() {
    HostSet set(new SD_API_CONTEXT_NEW);
    std::memset(set.get(), 0, sizeof(SD_API_CONTEXT_NEW));
    return set;
}
inline HostSet NewHostSet(const SD_API_CONTEXT_NEW& from) {
    return HostSet(new SD_API_CONTEXT_NEW(from));
}

} // namespace tarvo::test
