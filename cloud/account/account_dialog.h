// The look every cloud account dialog shares: a flat background, buttons
// painted from the module's bitmaps with magenta transparent, "돋움" fonts,
// and a press on the free area that drags the borderless window.
#pragma once

#include "cloud/dialogs/cloud_comment.h"
#include "ui/framework/dialog_set.h"

#include <windows.h>

#include <cstdint>
#include <span>

namespace tarvo::cloud {

inline constexpr COLORREF kCloudWhite = RGB(0xFF, 0xFF, 0xFF);

// One owner-drawn control painted from a bitmap on a background colour.
struct ButtonSkin {
    int control;
    WORD bitmap;
    int width;
    int height;
    COLORREF background;
};

// A static or edit drawn in a text colour on a background colour.
struct TextSkin {
    int control;
    COLORREF text;
    COLORREF background;
};

// Runs one message box over the owner and returns its result (0 OK, -1
// cancelled); question: the yes/no box.
int AskCloudComment(HWND owner, const char* text, std::uint32_t icon, bool question);

class CCloudAccountDialog : public CDialogSet {
public:
    CCloudAccountDialog(WORD templateId, HWND parent) : CDialogSet(templateId, parent) {}

    // Presses on the free area move the window.
    void OnLButtonDown(UINT keyFlags, int x, int y) override;

protected:
    // The answer to a colour request from the dialog's tables: the dialog
    // itself, a skinned button (painted now), a coloured text; null for
    // controls the tables do not name.
    HBRUSH SkinColour(HDC dc, HWND control, int kind, COLORREF dialogBackground,
                      std::span<const ButtonSkin> buttons, std::span<const TextSkin> texts);
    // A solid brush of the colour, made once per dialog.
    HBRUSH Brush(COLORREF colour);
    // A "돋움" Hangul font of the dialog, kept until it is destroyed.
    HFONT MakeFont(int height, int weight, int width = 0, const char* face = nullptr);
    void SetFont(int control, HFONT font);
    // Paints one skinned control's bitmap now.
    void PaintButton(const ButtonSkin& skin, WORD bitmap);

private:
    struct KeptBrush {
        COLORREF colour;
        HBRUSH brush;
    };
    KeptBrush brushes_[8] = {};
    int brushCount_ = 0;
};

} // namespace tarvo::cloud
