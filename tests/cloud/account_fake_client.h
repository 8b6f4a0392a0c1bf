// A cloud client of the tests' own, laid out in the client's slot tables, for
// driving the account dialogs without the client module: it answers from
// the fields below and records what the dialogs asked of it.
#pragma once

#include "outside/ZizodIDOZ.h"

#include <string>
#include <vector>

namespace tarvo::test {

struct FakeDevice {
    std::wstring id, model, platform, alias, service;
};
struct FakeCountry {
    std::wstring name, code;
};

struct FakeClient {
    ICCWClient client; // first, so the object is its client pointer

    // Answers.
    bool termsRead = true;
    std::wstring terms[3] = {L"terms one", L"terms two", L"terms three"};
    int authCode = 7;
    std::wstring arsNumber = L"1600-1234";
    std::wstring userPhone = L"01012345678";
    int authState = TV_CCW_AUTH_PENDING;
    int wrongCodes = 0;
    int requestAnswer = 0;
    std::vector<FakeDevice> devices;
    bool releaseSucceeds = true;
    int errorCode = 0;
    int errorCode2 = 0;
    std::vector<FakeCountry> countries;
    bool userSignedIn = true;
    std::wstring userName = L"홍*동";

    // What was asked.
    int termsAgreed = 0;
    int reRegistrations = 0;
    int statusPolls = 0;
    int releasedEntities = 0;
    int disconnects = 0;
    std::vector<std::wstring> requests; // "kind|name|country|mobile|birth|auto"
    std::vector<std::wstring> released; // device ids

    FakeClient();
    ICCWClient* get() { return &client; }
    // The device list in the client's own list form (owned by this object).
    EntityList* DeviceList();
};

// Wide text of a narrow CP949 literal.
std::wstring Wide(const char* text);

} // namespace tarvo::test
