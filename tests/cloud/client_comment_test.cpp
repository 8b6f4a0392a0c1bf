// The cloud message boxes and the wait box as a user meets them: their
// texts, buttons, results and pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cloud/dialogs/cloud_comment.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_input.h"

namespace tarvo::test {
namespace {

using namespace tarvo::cloud;

// The message box of this process that has the given control.
HWND WaitForBox(DialogDriver& d, int controlId) {
    // Up to 200 looks with 25 ms between them give the box about five seconds to appear.
    for (int i = 0; i < 200; ++i) {
        // The boxes have an empty title, so a control id is what identifies them.
        for (HWND w : ProcessWindows())
            if (GetDlgItem(w, controlId)) {
                d.Expect(w);
                return w;
            }
        Sleep(25);
    }
    // The failure is recorded here and the script goes on with a null window.
    d.Fail("no cloud message box appeared");
    return nullptr;
}

// The box runs its modal loop while the script drives it. What DoModal returns is ignored: the
// answer is read from the box afterwards, so the box must outlive the run.
template <typename Box> int RunBox(Box& box, const std::function<void(DialogDriver&)>& script) {
    DialogDriver::Run([&] { return box.DoModal(); }, script);
    return box.result();
}

TEST(CloudComment, OneButtonBoxShowsItsTextAndEndsWithItsResult) {
    CCloudComment box(nullptr);
    box.SetMessage("클라우드로 인증서 올리기에\n성공하였습니다.", kCommentIconInfo);
    int result = RunBox(box, [](DialogDriver& d) {
        HWND w = WaitForBox(d, kCommentOk);
        EXPECT_EQ(DialogDriver::Text(w, kCommentText), "클라우드로 인증서 올리기에\n성공하였습니다.");
        EXPECT_EQ(DialogDriver::Title(w), "");
        d.Screenshot(w, "cloud_comment_info");
        d.Click(w, kCommentOk);
        d.WaitGone(w);
    });
    EXPECT_EQ(result, 0);

    // Run again after a new message: the result starts from -1; Esc keeps it.
    box.SetMessage("인증서가 잠겨 있습니다.", kCommentIconAlert);
    // SetMessage has already put the result back to -1, before the second run starts. Without
    // that, the 0 of the first run would pass for an answer to the second message.
    EXPECT_EQ(box.result(), -1);
    result = RunBox(box, [](DialogDriver& d) {
        HWND w = WaitForBox(d, kCommentOk);
        d.Screenshot(w, "cloud_comment_alert");
        d.Key(w, VK_ESCAPE);
        d.WaitGone(w);
    });
    EXPECT_EQ(result, -1);
}

TEST(CloudComment, YesNoBoxAnswersByButtonEscAndSystemClose) {
    struct Case {
        const char* how;
        int expected;
    } cases[] = {{"ok", 0}, {"cancel", -1}, {"esc", -1}, {"alt+F4", -1}};
    // Each way of closing gets a new box, so no result carries over from the case before. Only the
    // OK button gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CCloudComment2 box(nullptr);
        box.SetMessage(
            "다른 이름으로 가입된 정보가 있습니다.\n재가입 하시겠습니까?\n저장된 인증서는 모두 삭제됩니다.",
            kCommentIconAlert);
        // A std::string makes the comparisons below compare characters; with the bare pointers
        // they would compare addresses.
        const std::string how = c.how;
        int result = RunBox(box, [&](DialogDriver& d) {
            HWND w = WaitForBox(d, kComment2Cancel);
            if (how == "ok") {
                d.Screenshot(w, "cloud_comment2");
                d.Click(w, kComment2Ok);
            } else if (how == "cancel") {
                d.Click(w, kComment2Cancel);
            } else if (how == "esc") {
                d.Key(w, VK_ESCAPE);
            } else {
                // The case name serves as the key combination too, so the text of the last row
                // must stay one that Press understands.
                d.Press(how);
            }
            d.WaitGone(w);
        });
        EXPECT_EQ(result, c.expected);
    }
}

TEST(CloudComment, LongMessagesAreCutOnACharacterBoundary) {
    // 2,047 bytes would split the 1,024th two-byte character: 2,046 are kept.
    std::string text(1, 'a');
    // The text is 1 + 1100 * 2 = 2,201 bytes. With the single letter in front, 1,023 whole
    // syllables end at byte 1 + 2,046 = 2,047, so the full length is used and nothing is split.
    for (int i = 0; i < 1100; ++i) text += "가";
    CCloudComment box(nullptr);
    box.SetMessage(text.c_str(), kCommentIconInfo);
    EXPECT_EQ(std::strlen(box.text()), 2047u);
    // The last two bytes kept, at offsets 2045 and 2046, must form a whole syllable.
    EXPECT_EQ(std::string(box.text() + 2045, 2), "가");
    std::string even;
    // Without the leading letter the 1,024th syllable would take bytes 2,047 and 2,048, so the cut
    // falls one byte earlier.
    for (int i = 0; i < 1100; ++i) even += "가";
    box.SetMessage(even.c_str(), kCommentIconInfo);
    EXPECT_EQ(std::strlen(box.text()), 2046u);
    // Null clears the earlier text instead of leaving it in place.
    box.SetMessage(nullptr, kCommentIconInfo);
    EXPECT_STREQ(box.text(), "");
}

TEST(CloudComment, TheWaitBoxShowsItsTextAndPicture) {
    // This box is modeless: Create returns at once and no modal loop runs, so the test shows it,
    // paints it and destroys it itself.
    CCloudDelayMsgDlg box(nullptr);
    ASSERT_TRUE(box.Create(kCloudDelayTemplate, nullptr));
    ShowWindow(box.window(), SW_SHOW);
    UpdateWindow(box.window());
    MSG msg;
    // The queue is emptied by hand so that the box is drawn before its picture is taken. The limit
    // of 20 keeps a steady flow of messages from holding the test here.
    for (int i = 0; i < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&msg);
    EXPECT_EQ(DialogDriver::Text(box.window(), kDelayText), "진행중입니다....");
    // STM_GETIMAGE answers with the bitmap's handle, and 0 would mean that the picture control has
    // no bitmap.
    EXPECT_NE(SendDlgItemMessageA(box.window(), IDC_CLOUD_DELAY_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    DialogDriver::Capture(box.window(), "cloud_wait_box");
    box.DestroyWindow();
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

// A borderless box is dragged by a press on its free area or on its text,
// and a press that starts on a button moves nothing and presses nothing once
// released away from it.
TEST(CloudComment, APressOnTheFreeAreaStartsAMoveAndOneOnAButtonDoesNot) {
    using namespace tarvo::cloud;
    CCloudComment box(nullptr);
    box.SetMessage("끌어서 옮길 수 있습니다.", kCommentIconInfo);
    const int result = RunBox(box, [](DialogDriver& d) {
        HWND w = WaitForBox(d, kCommentOk);
        // The control positions are read once in screen coordinates and turned into offsets from
        // the box's corner. The box moves during the test, so plain screen positions would be
        // stale after the first drag.
        RECT start{}, text{}, ok{};
        GetWindowRect(w, &start);
        GetWindowRect(GetDlgItem(w, kCommentText), &text);
        GetWindowRect(GetDlgItem(w, kCommentOk), &ok);
        struct From {
            const char* what;
            POINT inBox; // from the box's top left corner
            bool moves;
        } froms[] = {
            {"free area", {6, 6}, true},
            {"text", {text.left + 5 - start.left, text.top + 5 - start.top}, true},
            {"button", {(ok.left + ok.right) / 2 - start.left, (ok.top + ok.bottom) / 2 - start.top}, false}};
        for (const From& f : froms) {
            // The start is measured anew for each drag, since an earlier case may have moved the
            // box by 40 and 30.
            RECT before{};
            GetWindowRect(w, &before);
            input::DragFrom(before.left + f.inBox.x, before.top + f.inBox.y, 40, 30);
            d.Pause(150);
            RECT after{};
            GetWindowRect(w, &after);
            EXPECT_EQ(after.left - before.left, f.moves ? 40 : 0) << f.what;
            EXPECT_EQ(after.top - before.top, f.moves ? 30 : 0) << f.what;
            // The box must still be up, which for the button case shows that letting go elsewhere
            // did not count as a click.
            EXPECT_TRUE(IsWindowVisible(w)) << f.what;
        }
        // Only this real click ends the box, and the result 0 shows that the button still works
        // after the drags.
        d.Click(w, kCommentOk);
        d.WaitGone(w);
    });
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace tarvo::test
