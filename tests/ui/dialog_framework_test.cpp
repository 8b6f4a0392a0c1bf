// The dialog framework: owners inside a host, the window stacks of the two
// modal modes, the topmost-first closing rule, the modeless please-wait
// window, the property sheet, the Caps Lock protocol and the transparent
// painter.
#include "foundation/language.h"
#include "resources/cloud_account_ids.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_pin_ids.h"
#include "resources/cloud_selection_ids.h"
#include "resources/ids.h"
#include "tests/support/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/delay_msg_dlg.h"
#include "ui/framework/host_window.h"
#include "ui/framework/modal_windows.h"
#include "ui/framework/property_sheet.h"
#include "ui/framework/transparent_bitmap.h"
#include "ui/prompts/api_sign_passwd.h"
#include "ui/prompts/get_card_pin.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {
namespace {

constexpr char kCardTitle[] = "스마트카드/스마트키 비밀번호(PIN) 입력";
constexpr char kPasswordTitle[] = "인증서(전자서명) 비밀번호 입력";
// The notice a lower dialog puts behind the upper one's title when it may not close yet. It starts
// with its own blank and colon, so a noticed title reads as the plain title, " : " and the request
// to close that window first.
constexpr char kCloseTopFirst[] = " : 이 창을 먼저 닫으십시오.";
// No timer with this id is ever started. The script posts WM_TIMER with it by hand, which makes
// the nested dialog open on the dialog's own thread and not on the script's.
constexpr UINT_PTR kOpenNestedTimer = 777;

using FrameworkTest = DialogTest;

// A host's top-level window of a given class, on the calling thread.
HWND MakeHostWindow(const char* className) {
    // Registering the same class name again fails, but the class from the first call is still
    // there and CreateWindowExA finds it, so the result of RegisterClassA does not matter here.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::RegisterClassA(&wc);
    // The caller owns the window and has to destroy it on this same thread, because Windows lets
    // only the creating thread destroy a window. The thread matters for the per-thread tests too,
    // where hosts are looked up by thread.
    HWND w = ::CreateWindowExA(0, className, "host", WS_POPUP | WS_VISIBLE, 600, 500, 200, 100, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ::SetForegroundWindow(w);
    return w;
}

// A PIN dialog that opens the password prompt over itself when told to.
class OuterDialog : public CGetCardPin {
public:
    OuterDialog() : CGetCardPin(nullptr) {}
    // Only the agreed id opens the nested prompt; other timers go on to the base class, which may
    // have its own.
    void OnTimer(UINT_PTR id) override {
        if (id != kOpenNestedTimer) return CGetCardPin::OnTimer(id);
        ::KillTimer(window_, id);
        // This call blocks inside the outer dialog's message handler. The inner modal loop
        // dispatches for all windows of the thread, so the lower dialog still reacts to input
        // meanwhile, yet its own DoModal can return only after this one has.
        nestedResult = inner.DoModal();
    }
    CApiSignPasswd inner{nullptr};
    // Zero until the nested prompt has ended, so a later 2 proves both that it ran and that it was
    // cancelled.
    INT_PTR nestedResult = 0;
};

// DoModal runs on the test's thread and the script on the driver's. What the script sees goes into
// captured locals that are compared once Run has returned, because by then the dialog is off the
// stack and can no longer be asked.
TEST_F(FrameworkTest, GlobalModeKeepsTheModalWindowOnTheStackWhileItRuns) {
    CGetCardPin dialog(nullptr);
    HWND seen = nullptr;
    HWND onStack = nullptr;
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 seen = d.WaitForDialog(kCardTitle);
                                                 onStack = static_cast<HWND>(ModalWindowStack().Top());
                                                 EXPECT_EQ(DialogDriver::Owner(seen), nullptr);
                                                 d.Key(::GetDlgItem(seen, IDC_PIN_EDIT), VK_ESCAPE);
                                                 d.WaitGone(seen);
                                             });
    // 2 is the value of IDCANCEL, which the tests below also expect from a cancelled DoModal.
    EXPECT_EQ(result, 2) << "Escape is Cancel";
    EXPECT_EQ(onStack, seen);
    EXPECT_EQ(ModalWindowStack().Top(), nullptr);
    // A dialog given no parent reports the desktop as its parent, while the owner read in the
    // script is null. The two values are different things and both are fixed here.
    EXPECT_EQ(dialog.parent(), ::GetDesktopWindow());
}

// A browser's foreground window owns a dialog that was given no parent.
struct BrowserCase {
    const char* className;
    bool owns;
};
class BrowserOwnerTest : public DialogTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(BrowserOwnerTest, ForegroundBrowserWindowOwnsTheDialog) {
    HWND browser = MakeHostWindow(GetParam().className);
    CGetCardPin dialog(nullptr);
    // Starts as a value that is neither null nor a real window. If it started as null, the case
    // that expects no owner would pass even when the script never got as far as asking.
    HWND owner = reinterpret_cast<HWND>(-1);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          d.Expect(browser);
                          HWND w = d.WaitForDialog(kCardTitle);
                          owner = DialogDriver::Owner(w);
                          d.Click(w, IDCANCEL);
                      });
    // Every case makes its window the same way and puts it in front, so the class name alone
    // decides whether it becomes the owner.
    EXPECT_EQ(owner, GetParam().owns ? browser : nullptr);
    ::DestroyWindow(browser);
}

// The names are not all in their usual form: the second is in lower case and the third has an x
// after the closing brace. Both must still be recognised, while an ordinary class name must leave
// the dialog without an owner.
INSTANTIATE_TEST_SUITE_P(Classes, BrowserOwnerTest,
                         ::testing::Values(BrowserCase{"MozillaWindowClass", true},
                                           BrowserCase{"chrome_widgetwin_1", true},
                                           BrowserCase{"{1C03B488-D53B-4a81-97F8-754559640193}x", true},
                                           BrowserCase{"PlainHostFrame", false}));

// The outer dialog opens the password prompt over itself, then the script tries to close the lower
// one in three ways and at last closes both in the right order. Both results have to be 2, the
// nested one because closing the upper dialog ends the inner DoModal first.
TEST_F(FrameworkTest, OnlyTheTopmostOfTwoDialogsMayCloseAndTheUpperOneSaysSo) {
    OuterDialog outer;
    const INT_PTR result = DialogDriver::Run(
        [&] { return outer.DoModal(); },
        [&](DialogDriver& d) {
            HWND lower = d.WaitForDialog(kCardTitle);
            ::PostMessageA(lower, WM_TIMER, kOpenNestedTimer, 0);
            HWND upper = d.WaitForDialog(kPasswordTitle);
            unsigned depth = 0;
            EXPECT_EQ(ModalWindowStack().Top(&depth), upper);
            // Top hands back the number of stacked windows through its argument: the PIN dialog
            // makes one and the prompt over it two.
            EXPECT_EQ(depth, 2u);
            // Each way a user cancels the lower one leaves it open and adds the
            // notice to the upper one's title once, however often it comes.
            HWND lowerEdit = ::GetDlgItem(lower, IDC_PIN_EDIT);
            // Both open at the screen's centre; the user moves the upper one
            // aside to reach the lower one.
            RECT below{}, above{};
            ::GetWindowRect(lower, &below);
            ::GetWindowRect(upper, &above);
            ::SetWindowPos(upper, nullptr, below.right + 10, below.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The title is set back for each way, so a notice left by the way before cannot make
            // the next one pass.
            for (const char* way : {"Escape", "Cancel", "alt+F4"}) {
                ::SetWindowTextA(upper, kPasswordTitle);
                // The second attempt meets a title that already carries the notice. The comparison
                // below is with the whole title, so a notice added twice would fail it.
                for (int twice = 0; twice < 2; ++twice) {
                    if (std::string(way) == "Cancel") {
                        d.Click(lower, IDCANCEL);
                    } else {
                        // Keys go to whichever window has the focus. Without this click Escape or
                        // Alt+F4 would reach the upper dialog, which is allowed to close, and the
                        // test would lose it.
                        input::Click(lowerEdit);
                        EXPECT_TRUE(input::HasFocus(lowerEdit)) << way;
                        d.Press(way);
                    }
                    // The dialogs handle the input on another thread than the script, so it needs
                    // a moment before their state is read.
                    d.Pause(200);
                }
                EXPECT_TRUE(::IsWindowVisible(lower)) << way;
                EXPECT_EQ(DialogDriver::Title(upper), std::string(kPasswordTitle) + kCloseTopFirst) << way;
            }
            ::SetWindowPos(upper, HWND_TOP, above.left, above.top, 0, 0, SWP_NOSIZE);
            d.Pause(200);
            d.Screenshot(upper, "close_top_first_ko");
            // A title that holds a colon keeps its text before the blanks.
            ::SetWindowTextA(upper, "abc   : old");
            d.Command(lower, IDCANCEL);
            d.Pause(200);
            // The text before the colon is "abc" and three blanks; the blanks are dropped and the
            // notice is added, which gives "abc" and the notice. The notice has a colon of its
            // own, so the same cut takes an earlier notice off before a new one goes on.
            EXPECT_EQ(DialogDriver::Title(upper), std::string("abc") + kCloseTopFirst);
            d.Click(upper, IDCANCEL);
            // The lower dialog may close only once the upper one is off the stack. Clicking its
            // Cancel before that would just bring the notice back.
            d.WaitGone(upper);
            d.Click(lower, IDCANCEL);
        });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(outer.nestedResult, 2);
    EXPECT_EQ(ModalWindowStack().Top(), nullptr);
}

// Follows one thread's record through its life: refused for a null window, made for a live host,
// used as the owner of a dialog, cleared of a dead dialog, and dropped with its host. Each step
// builds on the state the one before it left, so their order cannot be changed.
TEST_F(FrameworkTest, PerThreadModeOwnsDialogsByTheRegisteredHostAndForgetsDeadHosts) {
    Settings.modalMode = 1;
    EXPECT_EQ(ThreadParentWindows().AddThreadWindow(nullptr), 0);
    HWND host = MakeHostWindow("PerThreadHost");
    // An assertion that ends the test, since all that follows relies on this thread having a
    // record.
    ASSERT_EQ(ThreadParentWindows().AddThreadWindow(host), 1);
    EXPECT_EQ(FindHostWindow(0), host);

    CGetCardPin dialog(nullptr);
    HWND owner = nullptr, lookedUp = nullptr, seen = nullptr;
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          d.Expect(host);
                          seen = d.WaitForDialog(kCardTitle);
                          owner = DialogDriver::Owner(seen);
                          // Asked from the script, so the current thread is the driver's. The host
                          // was registered for the test's thread, where the dialog runs, and that
                          // record must not show up here.
                          ThreadParentRecord* r = ThreadParentWindows().FindCurrentThread();
                          EXPECT_EQ(r, nullptr) << "the driver's thread has no record";
                          d.Click(seen, IDCANCEL);
                      });
    EXPECT_EQ(owner, host);
    // Back on the test's thread the record is found again. The pointer is good only while the host
    // lives: the lookup after the host's end drops the record, so nothing may go through it from
    // there on.
    ThreadParentRecord* record = ThreadParentWindows().FindCurrentThread();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->windows.Top(), nullptr) << "popped when the dialog ended";

    // A dead dialog window on the stack: the host answers.
    HWND gone = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ::DestroyWindow(gone);
    // Stands for a dialog whose window went without being popped. The lookup has to pass over the
    // dead handle, answer with the host and take the entry off, which is why the stack is empty
    // afterwards.
    record->windows.Push(gone);
    lookedUp = FindHostWindow(0);
    EXPECT_EQ(lookedUp, host);
    EXPECT_EQ(record->windows.Top(), nullptr);

    // A dead host: its record goes and nobody owns the next dialog.
    ::DestroyWindow(host);
    // With the host gone and no dialog stacked the lookup has nothing left to offer. It must
    // return null and not the dead handle, which would otherwise be used as the next dialog's
    // owner.
    EXPECT_EQ(FindHostWindow(0), nullptr);
    EXPECT_EQ(ThreadParentWindows().FindCurrentThread(), nullptr);
}

TEST_F(FrameworkTest, PleaseWaitWindowIsModelessAndBlocksNoDialog) {
    // The test owns this object, as a modeless dialog returns from Create at once and has no
    // DoModal whose end would mark when it is finished with.
    auto* wait = new CDelayMsgDlg("인증서를 읽고 있습니다...", nullptr);
    ASSERT_TRUE(wait->Create(IDD_DELAY_MESSAGE, nullptr));
    ::ShowWindow(wait->window(), SW_SHOWNOACTIVATE);
    // Its text is a child window that paints from the message loop, and
    // the picture is taken from the screen.
    for (int i = 0; i < 10; ++i) {
        // No modal loop is running yet, so the test has to dispatch the messages itself. Ten
        // rounds, each emptying the queue and then sleeping 20 ms, give the window and its child
        // about 200 ms to paint.
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
        ::Sleep(20);
    }
    EXPECT_NE(DialogDriver::Capture(wait->window(), "please_wait_ko"), "");
    // The wait window is open but not stacked. The topmost-first rule works from the stack, so the
    // window takes no part in it.
    EXPECT_EQ(ModalWindowStack().Top(), nullptr);
    char text[128] = {};
    ::GetDlgItemTextA(wait->window(), IDC_DELAY_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "인증서를 읽고 있습니다...");

    CGetCardPin dialog(nullptr);
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog(kCardTitle);
                                                 d.Click(w, IDCANCEL);
                                             });
    EXPECT_EQ(result, 2) << "the modeless window must not hold the modal one open";
    // The window goes before the object, because destroying it sends messages that its dialog
    // object may still have to handle.
    EXPECT_EQ(wait->DestroyWindow(), 1);
    delete wait;
}

TEST_F(FrameworkTest, EnglishPropertySheetButtons) {
    SetCurrentLanguage(1);
    CPropertyPageSet page(IDD_DELAY_MESSAGE, 0);
    CMotherSheet sheet("Certificate", nullptr, 0);
    // One page added 101 times must leave the count at kMaxPages, so additions beyond the limit
    // are not counted. Should the limit ever rise above 101, this loop has to grow with it. The
    // overfilled sheet is never shown; a second one with a single page is opened for the button
    // texts.
    for (int i = 0; i < 101; ++i) sheet.AddPage(&page);
    EXPECT_EQ(sheet.pageCount(), CPropertySheetSet::kMaxPages);
    CMotherSheet oneSheet("Certificate", nullptr, 0);
    oneSheet.AddPage(&page);
    DialogDriver::Run([&] { return oneSheet.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog("Certificate");
                          EXPECT_EQ(DialogDriver::Text(w, IDOK), "&Ok");
                          EXPECT_EQ(DialogDriver::Text(w, IDCANCEL), "&Close");
                          d.Screenshot(w, "sheet_en");
                          d.Click(w, IDCANCEL);
                      });
}

void PressCapsLock() {
    // This is real input and toggles the lock, so presses have to come in pairs to leave the
    // keyboard as it was found.
    input::Press("Caps_Lock");
}

// A page that looks up the owner for a new dialog when told to.
class OwnerProbePage : public CPropertyPageSet {
public:
    OwnerProbePage() : CPropertyPageSet(IDD_DELAY_MESSAGE, 0) {}
    // The lookup has to happen in a handler of the page, because in per-thread mode it answers for
    // the calling thread. Called straight from the script it would ask about the driver's thread,
    // which has no record.
    void OnTimer(UINT_PTR) override { ownerSeen = FindHostWindow(0); }
    HWND ownerSeen = nullptr;
};

// While the sheet runs it stands above the registered host, so a dialog opened from one of its
// pages would be owned by the sheet. Once it has ended the same lookup gives the host again, and
// null when the host is destroyed.
TEST_F(FrameworkTest, PerThreadModeOwnsDialogsOfASheetByTheSheet) {
    Settings.modalMode = 1;
    HWND host = MakeHostWindow("SheetHost");
    ASSERT_EQ(ThreadParentWindows().AddThreadWindow(host), 1);
    OwnerProbePage page;
    CPropertySheetSet sheet("인증서 보기", nullptr, 0);
    sheet.AddPage(&page);
    HWND sheetWindow = nullptr;
    DialogDriver::Run([&] { return sheet.DoModal(); },
                      [&](DialogDriver& d) {
                          d.Expect(host);
                          sheetWindow = d.WaitForDialog("인증서 보기");
                          // Sent and not posted, here and for the timer message below:
                          // SendMessageA returns only after the sheet's thread has handled the
                          // message, so ownerSeen is set by the time the script goes on.
                          HWND pageWindow = reinterpret_cast<HWND>(
                              ::SendMessageA(sheetWindow, PSM_GETCURRENTPAGEHWND, 0, 0));
                          ::SendMessageA(pageWindow, WM_TIMER, 1, 0);
                          d.Screenshot(sheetWindow, "sheet_ko");
                          d.Click(sheetWindow, IDCANCEL);
                      });
    EXPECT_EQ(page.ownerSeen, sheetWindow);
    EXPECT_EQ(FindHostWindow(0), host) << "the sheet was popped when it ended";
    ::DestroyWindow(host);
    EXPECT_EQ(FindHostWindow(0), nullptr);
}

TEST_F(FrameworkTest, CapsLockKeyShowsOneNoticeAndASecondPressRemovesIt) {
    const auto press = PressCapsLock;
    CApiSignPasswd prompt(nullptr);
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog(kPasswordTitle);
                          press();
                          HWND notice = d.WaitForDialog("<Caps Lock>", 2000);
                          // Leaves time for a second notice to turn up, which the count over all
                          // windows of the process would then catch.
                          d.Pause(300);
                          unsigned notices = 0;
                          for (HWND x : ProcessWindows())
                              if (DialogDriver::Title(x).find("<Caps Lock>") != std::string::npos) ++notices;
                          EXPECT_EQ(notices, 1u);
                          EXPECT_TRUE(input::HasFocus(::GetDlgItem(w, IDC_SIGN_PASSWORD_EDIT)))
                              << "the notice leaves the focus in the password edit";
                          press();
                          d.WaitGone(notice, 1000);
                          d.Click(w, IDCANCEL);
                      });
    // The shared notice handle has to be cleared along with the window, or a later press would
    // take a dead notice for one that is showing.
    EXPECT_EQ(CapsLockNotice, nullptr);
}

TEST_F(FrameworkTest, CapsLockNoticeTakesItsObjectsWithItEachTime) {
    CapsLockOn capsLock;
    HWND host = ::CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    const CapsLockPlacement placement{25, -60, host};
    // With false the update brings the notice up and with true it takes it down. An ASSERT inside
    // a lambda leaves only the lambda, so a notice that failed to show ends that cycle but not the
    // test.
    const auto cycle = [&] {
        UpdateCapsLockNotice(host, false, placement);
        ASSERT_NE(CapsLockNotice, nullptr);
        // The notice has to be painted before it is taken down, since objects made while drawing
        // are part of what is being counted.
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
        UpdateCapsLockNotice(host, true, placement);
        EXPECT_EQ(CapsLockNotice, nullptr);
    };
    cycle(); // what the platform caches on first use is not the notice's
    const unsigned before = FreeGdiSlots();
    // Ten rounds make a small leak plain: a single object left behind by each would lower the
    // count by 10.
    for (int i = 0; i < 10; ++i) cycle();
    EXPECT_EQ(FreeGdiSlots(), before);
    ::KillTimer(host, kCapsHideTimer);
    ::DestroyWindow(host);
}

// Adds nothing to the default handling. The white comes from the class brush, with which
// DefWindowProcA erases the background.
LRESULT CALLBACK WhiteWindow(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return ::DefWindowProcA(w, m, wp, lp);
}

TEST_F(FrameworkTest, TransparentPainterKeepsMagentaPixelsAndLeavesNoObjectBehind) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WhiteWindow;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "PaintTarget";
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    ::RegisterClassA(&wc);
    HWND w = ::CreateWindowExA(0, "PaintTarget", "", WS_POPUP | WS_VISIBLE, 10, 10, 40, 20, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ::UpdateWindow(w);
    // The bitmap holds 0x00RRGGBB, while RGB() builds 0x00BBGGRR. So 0x00FF0000 here is red and is
    // read back below as RGB(255, 0, 0), and 0x000000FF is blue. Magenta is the same in both
    // orders.
    const DWORD pixels[4] = {0x00FF00FF, 0x00FF0000, 0x00FF00FF, 0x000000FF}; // magenta, red, magenta, blue
    HBITMAP bitmap = ::CreateBitmap(4, 1, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);

    const unsigned before = FreeGdiSlots();
    // Shows that the probe itself works. If it could make no brushes at all, zero before and zero
    // after would be equal and a leak would pass unseen.
    ASSERT_GT(before, 1000u);
    // A leak of one object per paint would take 200 slots, far more than chance could hide, and
    // each paint must also report 1 for success.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(PaintTransparentBitmap(w, bitmap, 4, 1), 1);
    EXPECT_EQ(FreeGdiSlots(), before) << "a paint leaked GDI objects";
    EXPECT_NE(::GetObjectType(bitmap), 0u) << "the caller's bitmap is not deleted";

    HDC dc = ::GetDC(w);
    // Pixels 0 and 2 were magenta and still show the white of the window, while 1 and 3 took the
    // bitmap's colours. This also fixes that the picture is drawn from the top left corner of the
    // client area.
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 3, 0), RGB(0, 0, 255));
    ::ReleaseDC(w, dc);
    EXPECT_EQ(PaintTransparentBitmap(w, nullptr, 4, 1), 0);
    ::DeleteObject(bitmap);
    ::DestroyWindow(w);
}

// Brushes and fonts a dialog makes are its own and go with it.
class BrushDialog : public CGetCardPin {
public:
    BrushDialog() : CGetCardPin(nullptr) {}
    HBRUSH OnCtlColor(HDC, HWND, int) override {
        // Asked for again and again, for each control and each repaint, so the brush is made once
        // and then reused. Making one on every call would pile up kept brushes for as long as the
        // dialog object lives.
        if (!brush) brush = KeepGdiObject(::CreateSolidBrush(RGB(250, 250, 250)));
        return brush;
    }
    HBRUSH brush = nullptr;
};

TEST_F(FrameworkTest, ObjectsKeptByADialogAreDeletedWithIt) {
    HBRUSH brush = nullptr;
    {
        BrushDialog dialog;
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(kCardTitle);
                              for (int i = 0; i < 20; ++i)
                                  ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
                              // RDW_INVALIDATE only marks the area as stale. The painting, and
                              // with it the calls for the brush, happens on the dialog's thread
                              // during this pause.
                              d.Pause(200);
                              d.Click(w, IDCANCEL);
                          });
        // Copied out because the member dies with the dialog at the end of the block, and the
        // handle is needed after that.
        brush = dialog.brush;
        ASSERT_NE(brush, nullptr);
        // DoModal has returned and the window is gone, yet the brush still exists: its life is
        // tied to the dialog object and not to its window. GetObjectType gives 0 for a handle that
        // is no longer a GDI object.
        EXPECT_NE(::GetObjectType(brush), 0u) << "still the dialog's while the object lives";
    }
    EXPECT_EQ(::GetObjectType(brush), 0u);
}

TEST_F(FrameworkTest, DialogsLeaveNoGdiObjectBehindWhenTheyGo) {
    // Once, so that what the platform caches on first use is not counted.
    const auto openAndClose = [] {
        // Both dialogs live inside the lambda, so their destructors have run, and let go of what
        // they keep, before the slots are counted outside it.
        CApiSignPasswd prompt(nullptr);
        CGetCardPin pin(nullptr);
        for (CDialogSet* dialog : {static_cast<CDialogSet*>(&prompt), static_cast<CDialogSet*>(&pin)})
            DialogDriver::Run([&] { return dialog->DoModal(); },
                              [](DialogDriver& d) {
                                  HWND w = d.WaitForDialog("");
                                  ::RedrawWindow(w, nullptr, nullptr,
                                                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                                  d.Click(w, IDCANCEL);
                              });
    };
    openAndClose();
    const unsigned before = FreeGdiSlots();
    // Five rounds of two dialogs: one object left behind by each dialog would show as 10 slots
    // fewer.
    for (int i = 0; i < 5; ++i) openAndClose();
    EXPECT_EQ(FreeGdiSlots(), before);
}

TEST_F(FrameworkTest, MissingTemplateGivesMinusOneAndTouchesNoStack) {
    CDialogSet missing(9999, nullptr);
    // No template has this id, so no window is ever made. The result -1 tells that apart from a
    // cancelled dialog's 2, and an entry left on the stack would stand in the way of closing later
    // dialogs.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(ModalWindowStack().Top(), nullptr);
    EXPECT_EQ(missing.window(), nullptr);
}

// Every picture is in the library at its id and at the size its dialog
// draws it: the skinned buttons at the sizes their painters are given, the
// statics and backgrounds at the sizes their pictures were drawn for. The
// cloud pictures are palette bitmaps; what counts is the loaded bitmap.
TEST(Pictures, AreInTheLibraryAtTheirSizes) {
    // Loaded as data only: the resources can be read, but none of the library's code runs.
    HMODULE library = ::LoadLibraryExA("TarvoIF.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library, nullptr);
    struct Picture {
        UINT type;
        WORD id;
        int width, height;
    };
    // An icon id may stand here more than once, as IDI_PROGRESS does with 32 and 16, since one
    // icon group can hold several sizes and each needs its own check. A bitmap has just the one
    // size.
    const Picture pictures[] = {
        {IMAGE_BITMAP, IDB_SIGN_PASSWORD, 64, 64},
        {IMAGE_BITMAP, IDB_CAPS_LOCK, 32, 32},
        {IMAGE_BITMAP, IDB_MEDIA_STRIP, 275, 48},
        {IMAGE_ICON, IDI_PROGRESS, 32, 32},
        {IMAGE_ICON, IDI_PROGRESS, 16, 16},
        {IMAGE_ICON, IDI_TOKEN, 16, 16},
        {IMAGE_ICON, IDI_CERT_VALID, 16, 16},
        {IMAGE_ICON, IDI_CERT_EXPIRED, 16, 16},
        {IMAGE_ICON, IDI_CERT_EXPIRING, 16, 16},
        // The message boxes, the wait box and the look every cloud dialog shares.
        {IMAGE_BITMAP, IDB_CLOUD_CANCEL, 128, 48},
        {IMAGE_BITMAP, IDB_CLOUD_WAIT, 24, 24},
        {IMAGE_BITMAP, IDB_CLOUD_CHECK_OFF, 22, 22},
        {IMAGE_BITMAP, IDB_CLOUD_CHECK_ON, 22, 22},
        {IMAGE_BITMAP, IDB_CLOUD_COMMENT_ICON, 40, 40},
        {IMAGE_BITMAP, IDB_CLOUD_COMMENT_ALERT, 40, 40},
        {IMAGE_BITMAP, IDB_CLOUD_COMMENT_OK, 300, 56},
        {IMAGE_BITMAP, IDB_CLOUD_COMMENT2_OK, 150, 56},
        {IMAGE_BITMAP, IDB_CLOUD_COMMENT2_CANCEL, 150, 56},
        {IMAGE_BITMAP, IDB_CLOUD_CLOSE, 42, 42},
        // The account dialogs.
        {IMAGE_BITMAP, IDB_CA_CLOSE, 42, 42},
        {IMAGE_BITMAP, IDB_CA_CANCEL, 128, 48},
        {IMAGE_BITMAP, IDB_CA_OK, 257, 48},
        {IMAGE_BITMAP, IDB_CA_SWITCH_USER, 101, 33},
        {IMAGE_BITMAP, IDB_CA_CHECK_OFF, 22, 22},
        {IMAGE_BITMAP, IDB_CA_CHECK_ON, 22, 22},
        {IMAGE_BITMAP, IDB_CA_OK_WAITING, 257, 48},
        {IMAGE_BITMAP, IDB_CA_USER_VIEW_BACK, 16, 16},
        {IMAGE_BITMAP, IDB_CA_DISCONNECT, 128, 48},
        {IMAGE_BITMAP, IDB_CA_USER_INFO_OK, 257, 48},
        {IMAGE_BITMAP, IDB_CA_DEVICE_TITLE, 340, 60},
        {IMAGE_BITMAP, IDB_CA_RELEASE, 257, 48},
        {IMAGE_BITMAP, IDB_CA_AUTO_LABEL, 180, 19},
        {IMAGE_BITMAP, IDB_CA_AUTO_NOTE, 430, 48},
        {IMAGE_BITMAP, IDB_CA_ABROAD, 95, 26},
        {IMAGE_BITMAP, IDB_CA_ABROAD_BACK, 340, 64},
        {IMAGE_BITMAP, IDB_CA_ARS_TITLE, 340, 60},
        {IMAGE_BITMAP, IDB_CA_ARS_OWN, 135, 22},
        {IMAGE_BITMAP, IDB_CA_ARS_ROAMING, 440, 22},
        {IMAGE_BITMAP, IDB_CA_ARS_CALL, 135, 22},
        {IMAGE_BITMAP, IDB_CA_ARS_INTL, 210, 19},
        {IMAGE_BITMAP, IDB_CA_ARS_KEYIN, 99, 22},
        {IMAGE_BITMAP, IDB_CA_TIME_LEFT, 81, 22},
        {IMAGE_BITMAP, IDB_CA_NATION_TITLE, 286, 49},
        {IMAGE_BITMAP, IDB_CA_NATION_NOTE, 262, 65},
        {IMAGE_BITMAP, IDB_CA_COUNTRY_BUTTON, 35, 35},
        {IMAGE_BITMAP, IDB_CA_TYPE_CODE, 69, 18},
        {IMAGE_BITMAP, IDB_CA_DOMESTIC, 95, 26},
        {IMAGE_BITMAP, IDB_CA_ARS_STEP1, 440, 29},
        {IMAGE_BITMAP, IDB_CA_ARS_STEP2, 440, 29},
        {IMAGE_BITMAP, IDB_CA_NATION_OK, 172, 56},
        {IMAGE_BITMAP, IDB_CA_NATION_CANCEL, 150, 56},
        {IMAGE_BITMAP, IDB_CA_MO_TITLE, 340, 60},
        {IMAGE_BITMAP, IDB_CA_MO_SEND, 440, 128},
        {IMAGE_BITMAP, IDB_CA_USER_INFO_BACK, 340, 64},
        {IMAGE_BITMAP, IDB_CA_SWITCH_ARS, 95, 26},
        {IMAGE_BITMAP, IDB_CA_HL_NOTE, 440, 22},
        {IMAGE_BITMAP, IDB_CA_HL_STEP1, 440, 39},
        {IMAGE_BITMAP, IDB_CA_HL_STEP2, 440, 39},
        {IMAGE_BITMAP, IDB_CA_MO_AFTER, 440, 60},
        {IMAGE_BITMAP, IDB_CA_SWITCH_SMS, 95, 26},
        {IMAGE_BITMAP, IDB_CA_USER_VIEW_TITLE, 340, 60},
        // The PIN dialogs and the keypad.
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT0, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT1, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT2, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT3, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT4, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT5, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT6, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT7, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT8, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_DIGIT9, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_SHUFFLE, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_BACKSPACE, 128, 48},
        {IMAGE_BITMAP, IDB_KEYPAD_NEW_CAPTION, 322, 30},
        {IMAGE_BITMAP, IDB_KEYPAD_CONFIRM_CAPTION, 322, 30},
        {IMAGE_BITMAP, IDB_KEYPAD_BACKGROUND, 500, 620},
        {IMAGE_BITMAP, IDB_KEYPAD_NEW_BACKGROUND, 500, 620},
        {IMAGE_BITMAP, IDB_PIN_RENEWAL_HINT, 84, 38},
        {IMAGE_BITMAP, IDB_NEWPIN_BACKGROUND, 500, 620},
        {IMAGE_BITMAP, IDB_NEWPIN_CHANGE_BACKGROUND, 500, 620},
        {IMAGE_BITMAP, IDB_SIGNPIN_BACKGROUND, 500, 620},
        {IMAGE_BITMAP, IDB_PIN_CLOSE, 42, 42},
        {IMAGE_BITMAP, IDB_PIN_CANCEL, 128, 48},
        {IMAGE_BITMAP, IDB_PIN_WIDE_OK, 257, 48},
        {IMAGE_BITMAP, IDB_PIN_CERT_MARK, 24, 24},
        {IMAGE_BITMAP, IDB_PIN_SWITCH_USER, 101, 33},
        // The cloud certificate list and the summary before an upload.
        {IMAGE_BITMAP, IDB_CLOUD_ROW_NORMAL, 32, 32},
        {IMAGE_BITMAP, IDB_CLOUD_ROW_WARNING, 32, 32},
        {IMAGE_BITMAP, IDB_CLOUD_ROW_EXPIRED, 32, 32},
        {IMAGE_BITMAP, IDB_CLOUD_SELECT, 257, 48},
        {IMAGE_BITMAP, IDB_CLOUD_UPLOAD, 465, 53},
        {IMAGE_BITMAP, IDB_CLOUD_INFO_BACKGROUND, 402, 310},
        {IMAGE_BITMAP, IDB_CLOUD_OK_WIDE, 257, 48},
        {IMAGE_BITMAP, IDB_CLOUD_SWITCH_USER, 101, 33},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.id);
        // Bitmaps are asked for with 0 by 0, which loads them at their stored size; naming the
        // expected size would stretch them to it and the comparison below could never fail. Icons
        // are asked for by size and may come back scaled, so their group is read as well.
        HANDLE image =
            ::LoadImageA(library, MAKEINTRESOURCEA(p.id), p.type, p.type == IMAGE_ICON ? p.width : 0,
                         p.type == IMAGE_ICON ? p.height : 0, 0);
        EXPECT_NE(image, nullptr);
        // A missing picture is reported and passed over, so one run lists all that are missing,
        // each with its id from the trace.
        if (!image) continue;
        if (p.type == IMAGE_BITMAP) {
            BITMAP info{};
            ::GetObjectA(image, sizeof info, &info);
            EXPECT_EQ(info.bmWidth, p.width);
            EXPECT_EQ(info.bmHeight, p.height);
            ::DeleteObject(image);
        } else {
            ::DestroyIcon(static_cast<HICON>(image));
            // The icon's group must hold this size itself, not have it scaled.
            HRSRC group =
                ::FindResourceA(library, MAKEINTRESOURCEA(p.id), MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
            ASSERT_NE(group, nullptr);
            const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(library, group)));
            // The group starts with three 16-bit fields, and the third, at bytes 4 and 5, is the
            // number of entries, low byte first: bytes 2 and 0 mean two icons.
            const WORD count = static_cast<WORD>(bytes[4] | bytes[5] << 8);
            bool found = false;
            for (WORD i = 0; i < count; ++i) {
                // Entries are 14 bytes long and follow the 6-byte header, so the second one starts
                // at byte 20. Width and height take one byte each, which cannot express 256; the
                // sizes in the table are 16 and 32.
                const BYTE* entry = bytes + 6 + 14 * i; // width, height, ...
                if (entry[0] == p.width && entry[1] == p.height) found = true;
            }
            EXPECT_TRUE(found) << p.width << " x " << p.height << " missing";
        }
    }
    ::FreeLibrary(library);
}

// The driver itself: a window the script did not wait for fails the test.
void RunWithAStrayMessageBox() {
    CGetCardPin dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [](DialogDriver& d) {
                          HWND w = d.WaitForDialog(kCardTitle);
                          d.Click(w, IDOK); // empty PIN: a message box the script ignores
                          // Keeps the script busy while the message box is open, so that the
                          // driver has time to notice the window.
                          d.Pause(3000);
                      });
}

TEST_F(FrameworkTest, DriverFailsOnAnUnexpectedWindowAndClosesIt) {
    // The macro wants exactly one failure, containing this text and raised on the calling thread.
    // The driver therefore has to report the stray window from Run itself, and a second complaint
    // would fail this test.
    EXPECT_NONFATAL_FAILURE(RunWithAStrayMessageBox(), "unexpected window \"매체비밀번호 입력\"");
    // The script never touched the box, so no windows left means that the driver closed it and the
    // dialog under it could end.
    EXPECT_TRUE(ProcessWindows().empty());
}

} // namespace
} // namespace tarvo::test
