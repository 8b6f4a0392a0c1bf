// The selection engine's working record for one operation: a work copy of
// the caller's context, the list of found sets and the words that steer the
// scan and the selection list. The selection window sees the part it
// shares as its SelectionEngine record.
#pragma once

#include "foundation/files.h"
#include "foundation/records.h"
#include "media/status_bar.h"
#include "ui/selection/selection_engine.h"

#include <cstdint>
#include <memory>

namespace tarvo {

struct CertEngineContext final : SelectionEngine {
    // result may be null: the engine then keeps its result in a context of its own.
    CertEngineContext(SD_API_CONTEXT_NEW* resultContext, std::uint32_t word, std::uint32_t flags);
    // Releases the lists and wipes the work copy's passwords.
    ~CertEngineContext();
    CertEngineContext(const CertEngineContext&) = delete;
    CertEngineContext& operator=(const CertEngineContext&) = delete;

    SD_API_CONTEXT_NEW workCopy;
    CertSetNode* selected = nullptr;  // the node chosen (not owned)
    FileListNode* fileList = nullptr; // listing of the medium being scanned
    std::uint32_t scanCounter = 0;    // informational
    CStatusBar* progress = nullptr;   // the holder of the call that runs the engine

private:
    ContextOwner ownResult_;
};

// Frees the file list and the node list and clears both heads. Returns 0.
int ReleaseCertSetList(CertEngineContext* engine);

// Frees every node of a list (DN, location, node, in list order).
void FreeCertSetList(CertSetNode* head);

// Appends a node at the tail of the engine's list.
CertSetNode* AppendCertSetNode(CertEngineContext& engine, std::uint8_t medium, const char* location,
                               const char* dn, std::uint32_t caId, std::uint32_t position,
                               std::uint32_t kind);

// Zeroes both password fields of a block.
void WipePasswords(CertKeySetBlock& block);

} // namespace tarvo
