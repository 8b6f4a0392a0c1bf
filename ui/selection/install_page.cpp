#include "ui/selection/install_page.h"

#include "foundation/deployment.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>

#include <string>

namespace tarvo {

const char* UsimInstallPageAddress() {
    static const std::string address = std::string(deployment::kUsimServiceHost) + "/popup/pop_install.html";
    return address.c_str();
}

void OpenInstallPageWindow(const char* address) {
    if (!address) return;
    const HRESULT ole = ::OleInitialize(nullptr);
    IWebBrowser2* browser = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_LOCAL_SERVER, IID_IWebBrowser2,
                                     reinterpret_cast<void**>(&browser))) &&
        browser) {
        browser->put_Left(0);
        browser->put_Top(0);
        browser->put_Width(520);
        browser->put_Height(420);
        browser->put_Resizable(VARIANT_FALSE);
        browser->put_ToolBar(VARIANT_FALSE);
        browser->put_StatusBar(VARIANT_FALSE);
        browser->put_AddressBar(VARIANT_FALSE);
        browser->put_MenuBar(VARIANT_FALSE);
        browser->put_Visible(VARIANT_TRUE);
        SHANDLE_PTR handle = 0;
        if (SUCCEEDED(browser->get_HWND(&handle)) && handle)
            ::SetWindowPos(reinterpret_cast<HWND>(handle), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        const int wide = ::MultiByteToWideChar(CP_ACP, 0, address, -1, nullptr, 0);
        std::wstring url(wide > 0 ? wide : 1, L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, address, -1, url.data(), wide);
        BSTR target = ::SysAllocString(url.c_str());
        VARIANT flags, frame, post, headers;
        ::VariantInit(&flags);
        flags.vt = VT_I4;
        flags.lVal = 1;
        ::VariantInit(&frame);
        frame.vt = VT_BSTR;
        frame.bstrVal = ::SysAllocString(L"_top");
        ::VariantInit(&post);
        post.vt = VT_BSTR;
        post.bstrVal = ::SysAllocString(L"");
        ::VariantInit(&headers);
        headers.vt = VT_BSTR;
        headers.bstrVal = ::SysAllocString(L"Content-Type: application/x-www-form-urlencoded\r\n");
        browser->Navigate(target, &flags, &frame, &post, &headers);
        ::VariantClear(&frame);
        ::VariantClear(&post);
        ::VariantClear(&headers);
        ::SysFreeString(target);
        browser->Release();
    }
    if (SUCCEEDED(ole)) ::OleUninitialize();
}

} // namespace tarvo
