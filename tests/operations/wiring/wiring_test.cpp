// The dialogs behind the engine's and the media layer's questions, driven as
// a user would while a host waits in an export.
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "resources/ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"

#include <gtest/gtest.h>

#include <memory>

extern "C" {
int __cdecl tv_if_Identify(SD_API_CONTEXT_NEW* context, const char* number);
}

namespace tarvo::test {
namespace {

constexpr char kSsnTitle[] = "주민등록번호(사업자등록번호) 입력";

// The number typed into the registration-number dialog is the one checked
// against the key's identity value; cancelling is a cancel, not a mismatch.
TEST(Wiring, TheTypedRegistrationNumberReachesTheIdentityCheck) {
    auto set = std::make_unique<SD_API_CONTEXT_NEW>(IssuedSet());
    SetPassword(set->sign.password, IssuedPassword());
    struct Case {
        const char* typed; // null: cancel
        INT_PTR result;
        int code;
    };
    for (const Case& c : {Case{kHolderNumber, 1, 0}, Case{"8001011234568", 0, 0}, Case{nullptr, 0, kErrCancelled}}) {
        LastErrorCode = 0;
        const INT_PTR result = DialogDriver::Run([&] { return tv_if_Identify(set.get(), nullptr); },
                                                 [&](DialogDriver& d) {
                                                     HWND w = d.WaitForDialog(kSsnTitle);
                                                     if (!c.typed) {
                                                         d.Click(w, IDCANCEL);
                                                         return;
                                                     }
                                                     d.Type(w, IDC_SSN_EDIT, c.typed);
                                                     d.Click(w, IDOK);
                                                     d.WaitGone(w);
                                                 });
        EXPECT_EQ(result, c.result) << (c.typed ? c.typed : "cancel");
        if (c.code) {
            EXPECT_EQ(LastErrorCode, c.code);
        }
    }
}

} // namespace
} // namespace tarvo::test
