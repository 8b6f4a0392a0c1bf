// The per-thread modal mode as a host with two window threads uses it
// through the DLL: each thread's dialogs are owned by that thread's window,
// and a dialog opened from an open dialog is owned by it, also after the
// host registered its window twice or switched the mode off and on.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "resources/ids.h"
#include "tarvoif.h"
#include "tests/media/media_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"
#include "tests/support/storage_dialog.h"

namespace tarvo::test {
namespace {

constexpr char kStorageTitle[] = "저장매체 선택";
constexpr char kKeyPinTitle[] = "표준보안매체 비밀번호(PIN) 입력";

// A host window thread: makes its window, registers it as the host asks,
// then pumps its messages and runs what it is given, one job at a time.
class HostThread {
public:
    using Registration = std::function<void(HWND)>;
    explicit HostThread(Registration registration) : registration_(std::move(registration)) {
        ready_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        done_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        thread_ = ::CreateThread(nullptr, 0, &HostThread::Main, this, 0, &id_);
        ::WaitForSingleObject(ready_, INFINITE);
    }
    ~HostThread() {
        ::PostThreadMessageA(id_, WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_, INFINITE);
        for (HANDLE h : {thread_, ready_, done_}) ::CloseHandle(h);
    }
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

    HWND window() const { return window_; }
    // Runs job on the host thread and waits for it.
    void Run(std::function<void()> job) {
        job_ = std::move(job);
        ::PostThreadMessageA(id_, kRunJob, 0, 0);
        ::WaitForSingleObject(done_, INFINITE);
    }

private:
    static constexpr UINT kRunJob = WM_APP + 1;
    static DWORD WINAPI Main(LPVOID self) {
        auto* t = static_cast<HostThread*>(self);
        t->window_ = ::CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300,
                                       200, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists
        t->registration_(t->window_);
        ::SetEvent(t->ready_);
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (!msg.hwnd && msg.message == kRunJob) {
                t->job_();
                ::SetEvent(t->done_);
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::DestroyWindow(t->window_);
        return 0;
    }

    Registration registration_;
    std::function<void()> job_;
    HWND window_ = nullptr;
    HANDLE thread_ = nullptr, ready_ = nullptr, done_ = nullptr;
    DWORD id_ = 0;
};

TEST(ThreadWindows, EachThreadsDialogsAreOwnedByItsWindowAndNestedOnesByTheOpenDialog) {
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto modalMode = library.Get<int(__cdecl*)(void*)>("tv_if_DialogModalMode");
    auto selectStorage = library.Get<int(__cdecl*)(const char*, uint8_t, uint8_t*)>("tv_if_SelectStorage");
    ASSERT_TRUE(modalMode && selectStorage);

    // The storage token entry finds no card and a USB key that wants its PIN:
    // the PIN prompt opens from the open storage dialog, with no parent given.
    ClearStandinMedia();
    SetConfig("USE_SMARTCARD", "t");
    SetConfig("USE_MISCMEDIA", "t");
    SetConfig("MISC_MEDIA_API", "rozarizida.dll");
    SetCard("none");
    SetUsbKey(true, kKeyPin);

    // One host registers its window twice; the other switches the mode off
    // and on again. Each thread keeps one host window.
    HostThread first([&](HWND w) {
        EXPECT_EQ(modalMode(w), 1);
        EXPECT_EQ(modalMode(w), 1);
    });
    HostThread second([&](HWND w) {
        EXPECT_EQ(modalMode(w), 1);
        EXPECT_EQ(modalMode(nullptr), 0);
        EXPECT_EQ(modalMode(w), 1);
    });

    for (HostThread* host : {&first, &second}) {
        const HWND hostWindow = host->window();
        INT_PTR result = 0;
        host->Run([&] {
            uint8_t medium = 0xEE;
            result = DialogDriver::Run([&] { return selectStorage("인증서 저장", 0, &medium); },
                                       [&](DialogDriver& d) {
                                           HWND storage = d.WaitForDialog(kStorageTitle);
                                           ASSERT_NE(storage, nullptr);
                                           EXPECT_EQ(DialogDriver::Owner(storage), hostWindow);
                                           ASSERT_TRUE(PostStorageChoice(storage, "저장토큰"));
                                           HWND pin = d.WaitForDialog(kKeyPinTitle);
                                           ASSERT_NE(pin, nullptr);
                                           EXPECT_EQ(DialogDriver::Owner(pin), storage);
                                           EXPECT_FALSE(::IsWindowEnabled(storage))
                                               << "the open dialog waits for the prompt";
                                           d.Click(pin, IDCANCEL);
                                           d.WaitGone(pin);
                                           d.Click(storage, IDCANCEL);
                                       });
        });
        EXPECT_EQ(result, -1) << "cancelled";
    }
}

} // namespace
} // namespace tarvo::test
