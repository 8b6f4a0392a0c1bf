#include "operations/scan/engine_context.h"

#include "foundation/records.h"
#include "foundation/secret.h"
#include "ui/selection/cert_rows.h"

#include <cstring>

namespace tarvo {

void WipePasswords(CertKeySetBlock& block) {
    SecureZero(&block.password, sizeof(block.password));
    SecureZero(&block.newPassword, sizeof(block.newPassword));
}

CertEngineContext::CertEngineContext(SD_API_CONTEXT_NEW* resultContext, std::uint32_t word,
                                     std::uint32_t flags) {
    std::memset(&workCopy, 0, sizeof(workCopy));
    if (!resultContext) {
        ownResult_ = MakeContext();
        resultContext = ownResult_.get();
    }
    result = resultContext;
    work = &workCopy;
    operationWord = word;
    scanFlags = flags;
}

// The engine goes back to the heap with its sets: their passwords and the
// card's PIN must not stay in the freed bytes.
CertEngineContext::~CertEngineContext() {
    ReleaseCertSetList(this);
    SecureZero(&workCopy, sizeof(workCopy));
}

void FreeCertSetList(CertSetNode* head) {
    while (head) {
        CertSetNode* next = head->next;
        FreeCertSetNode(head);
        head = next;
    }
}

int ReleaseCertSetList(CertEngineContext* engine) {
    if (!engine) return 0;
    FreeFileList(&engine->fileList);
    FreeCertSetList(engine->list);
    engine->list = nullptr;
    engine->selected = nullptr;
    return 0;
}

CertSetNode* AppendCertSetNode(CertEngineContext& engine, std::uint8_t medium, const char* location,
                               const char* dn, std::uint32_t caId, std::uint32_t position,
                               std::uint32_t kind) {
    CertSetNode* node = NewCertSetNode();
    node->medium = medium;
    node->location = DupText(location);
    node->subjectDn = dn && *dn ? DupText(dn) : nullptr;
    node->caId = caId;
    node->position = position;
    node->keySetKind = kind;
    CertSetNode** tail = &engine.list;
    CertSetNode* previous = nullptr;
    while (*tail) {
        previous = *tail;
        tail = &(*tail)->next;
    }
    node->previous = previous;
    *tail = node;
    return node;
}

} // namespace tarvo
