#include "ui/framework/transparent_bitmap.h"

namespace tarvo {

namespace {

constexpr DWORD kMaskedCopy = 0xCCAA0020; // source where the mask is 0, destination where it is 1

// Everything one paint makes, released on every path.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window), target_(::GetDC(window)) {}
    ~PaintScope() {
        if (source_) {
            if (sourceOld_) ::SelectObject(source_, sourceOld_);
            ::DeleteDC(source_);
        }
        if (maskDc_) {
            if (maskOld_) ::SelectObject(maskDc_, maskOld_);
            ::DeleteDC(maskDc_);
        }
        if (mask_) ::DeleteObject(mask_);
        if (target_) ::ReleaseDC(window_, target_);
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    bool Prepare(HBITMAP bitmap, int width, int height) {
        if (!target_) return false;
        source_ = ::CreateCompatibleDC(target_);
        maskDc_ = ::CreateCompatibleDC(target_);
        mask_ = ::CreateBitmap(width, height, 1, 1, nullptr);
        if (!source_ || !maskDc_ || !mask_) return false;
        sourceOld_ = ::SelectObject(source_, bitmap);
        maskOld_ = ::SelectObject(maskDc_, mask_);
        return sourceOld_ && maskOld_;
    }

    HDC target() const { return target_; }
    HDC source() const { return source_; }
    HDC maskDc() const { return maskDc_; }
    HBITMAP mask() const { return mask_; }

private:
    HWND window_;
    HDC target_;
    HDC source_ = nullptr;
    HDC maskDc_ = nullptr;
    HBITMAP mask_ = nullptr;
    HGDIOBJ sourceOld_ = nullptr;
    HGDIOBJ maskOld_ = nullptr;
};

} // namespace

int PaintTransparentBitmap(HWND window, HBITMAP bitmap, int width, int height) {
    return PaintTransparentBitmapColor(window, bitmap, width, height, kTransparentMagenta);
}

int PaintTransparentBitmapColor(HWND window, HBITMAP bitmap, int width, int height, COLORREF transparent) {
    if (!bitmap || width <= 0 || height <= 0) return 0;
    PaintScope paint(window);
    if (!paint.Prepare(bitmap, width, height)) return 0;

    const COLORREF sourceBack = ::SetBkColor(paint.source(), transparent);
    if (sourceBack == CLR_INVALID) return 0;
    ::BitBlt(paint.maskDc(), 0, 0, width, height, paint.source(), 0, 0, SRCCOPY);
    ::SetBkColor(paint.source(), sourceBack);

    if (::MaskBlt(paint.target(), 0, 0, width, height, paint.source(), 0, 0, paint.mask(), 0, 0, kMaskedCopy))
        return 1;

    const COLORREF targetBack = ::SetBkColor(paint.target(), RGB(255, 255, 255));
    if (targetBack == CLR_INVALID) return 0;
    ::BitBlt(paint.target(), 0, 0, width, height, paint.source(), 0, 0, SRCINVERT);
    ::BitBlt(paint.target(), 0, 0, width, height, paint.maskDc(), 0, 0, SRCAND);
    ::BitBlt(paint.target(), 0, 0, width, height, paint.source(), 0, 0, SRCINVERT);
    ::SetBkColor(paint.target(), targetBack);
    return 1;
}

} // namespace tarvo
