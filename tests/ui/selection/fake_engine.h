// A selection engine for the window and row tests: its "media" are sets the
// test issued with the crypto core stand-in, kept by location, and its
// scans build the list from those of the medium asked for. While one lives,
// the window's calls reach it; the typed password is the engine's own step.
#pragma once

#include "tests/standins/core_fixture.h"
#include "foundation/records.h"
#include "foundation/upcalls.h"
#include "media/status_bar.h"
#include "operations/selection/typed_password.h"
#include "ui/selection/cert_rows.h"

#include <map>
#include <string>
#include <vector>

namespace tarvo::test {

struct StoredSet {
    std::uint8_t medium;
    std::string location;
    SD_API_CONTEXT_NEW set;
};

class FakeEngine : public SelectionEngine {
public:
    FakeEngine()
        : entries_(SelectionUpcalls{ReadSet, TakeTypedPassword, WriteSigningItems, LoginToken, ScanMedium,
                                    ScanUsim, UsimDrivers}) {
        std::memset(&resultContext, 0, sizeof(resultContext));
        std::memset(&workContext, 0, sizeof(workContext));
        result = &resultContext;
        work = &workContext;
    }
    ~FakeEngine() { FreeList(); }

    // A node as a scan would make it: disk sets carry their DN as location.
    CertSetNode* AddNode(std::uint8_t medium, const char* dn, const char* location = nullptr,
                         const char* serial = "", std::uint32_t caId = 0) {
        CertSetNode* node = NewCertSetNode();
        node->medium = medium;
        node->subjectDn = DupText(dn);
        node->location = DupText(location ? location : dn);
        std::strncpy(node->serial, serial, sizeof(node->serial));
        node->caId = caId;
        if (!list) {
            list = node;
        } else {
            CertSetNode* last = list;
            while (last->next) last = last->next;
            last->next = node;
            node->previous = last;
        }
        return node;
    }
    void FreeList() {
        while (list) {
            CertSetNode* next = list->next;
            FreeCertSetNode(list);
            list = next;
        }
    }
    std::vector<std::string> Dns() const {
        std::vector<std::string> out;
        for (CertSetNode* n = list; n; n = n->next) out.push_back(n->subjectDn ? n->subjectDn : "(none)");
        return out;
    }

    // Puts an issued set on a medium and lists it.
    void Store(std::uint8_t medium, const SD_API_CONTEXT_NEW& set, bool listIt = true) {
        StoredSet s{medium, set.sign.subjectDn, set};
        stored.push_back(s);
        if (listIt) AddNode(medium, nullptr, set.sign.subjectDn);
    }

    static FakeEngine& Of(SelectionEngine& engine) { return static_cast<FakeEngine&>(engine); }
    static int ReadSet(SelectionEngine& engine, CStatusBar*, SD_API_CONTEXT_NEW& context, SetItems, bool,
                       SetReadRoute route, const char*) {
        FakeEngine& self = Of(engine);
        ++self.reads;
        self.routes.push_back(route);
        self.cardPins.emplace_back(context.sign.cardPin,
                                   strnlen(context.sign.cardPin, sizeof(context.sign.cardPin)));
        for (const StoredSet& s : self.stored) {
            if (s.medium != context.sign.medium || s.location != context.sign.location) continue;
            context.sign.certificateLength = s.set.sign.certificateLength;
            std::memcpy(context.sign.certificate, s.set.sign.certificate, s.set.sign.certificateLength);
            context.sign.privateKeyLength = s.set.sign.privateKeyLength;
            std::memcpy(context.sign.privateKey, s.set.sign.privateKey, s.set.sign.privateKeyLength);
            return 0;
        }
        return -1;
    }
    static int WriteSigningItems(SelectionEngine& engine, CStatusBar*, SD_API_CONTEXT_NEW&) {
        return ++Of(engine).writes, 0;
    }
    static int LoginToken(SelectionEngine& engine) { return ++Of(engine).logins, Of(engine).loginResult; }
    // The list again from the stored sets a scan would find.
    static int Scan(SelectionEngine& engine, bool usim) {
        FakeEngine& self = Of(engine);
        ++self.scans;
        self.FreeList();
        for (const StoredSet& s : self.stored)
            if (usim ? s.medium == TV_MEDIUM_USIM : (ScanFlagsOfMedium(s.medium) & self.scanFlags) != 0)
                self.AddNode(s.medium, nullptr, s.location.c_str());
        return self.list ? 0 : usim ? -1 : 2500;
    }
    static int ScanMedium(SelectionEngine& engine, CStatusBar* owner, HWND) {
        if (owner) Of(engine).overrides.push_back(owner->scanChoiceOverride);
        return Scan(engine, false);
    }
    static int ScanUsim(SelectionEngine& engine, CStatusBar*, HWND) { return Scan(engine, true); }
    static int UsimDrivers(SelectionEngine& engine, char* first, std::size_t size) {
        if (size) *first = 0;
        return Of(engine).usimDrivers;
    }

    SD_API_CONTEXT_NEW resultContext;
    SD_API_CONTEXT_NEW workContext;
    std::vector<StoredSet> stored;
    std::vector<std::string> cardPins; // the card PIN each read was given
    std::vector<SetReadRoute> routes;
    std::vector<std::uint32_t> overrides; // the owner's scan-choice override at each scan
    int reads = 0, writes = 0, logins = 0, scans = 0, loginResult = 0, usimDrivers = 0;

private:
    ReplacedUpcalls<SelectionUpcalls> entries_;
};

} // namespace tarvo::test
