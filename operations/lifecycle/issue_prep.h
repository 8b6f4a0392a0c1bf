// The preparation of an issue and its two small questions.
#pragma once

#include "media/status_bar.h"

namespace tarvo {

struct CertEngineContext;

// Results of PrepareCertIssue besides 0.
enum IssuePreparation : int {
    kIssueRefused = -1,     // terms or untrusted token refused, or the token login failed
    kIssueNoReference = -2, // the reference dialog was cancelled
    kIssueNoStorage = -3,   // no target medium chosen
    kIssueNoCardPin = -4,
    kIssueNoPassword = -5,
};

// Issue preparation (terms, target medium, passwords) into the work copy: 0
// or a negative step.
int PrepareCertIssue(CStatusBar* progress, CertEngineContext* engine);

// The subscriber agreement: 0 accepted, -1 (2501) otherwise.
int CheckCPSConfirm();
// Asks both codes into reference and authorisation (33 bytes each): 0, or -1
// (2501) when cancelled.
int GetRefAuthCode(char* reference, char* authorisation);

} // namespace tarvo
