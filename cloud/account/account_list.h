// The list views of the account dialogs (countries, devices): rows as tall
// as a one-pixel image list makes them, full-row selection, and the same
// answer to the user's clicks.
#pragma once

#include "foundation/owner.h"

#include <windows.h>
#include <commctrl.h>

#include <span>

namespace tarvo::cloud {

struct ListColumn {
    const char* title;
    int width;
    int format;
};

// Sets the list up; the image list it gives the rows goes with the caller.
ImageListHandle SetUpAccountList(HWND list, int rowHeight, std::span<const ListColumn> columns);
// Adds a row at the end with its first cell; the row's index, or -1.
int AddListRow(HWND list, const char* first);
void SetListCell(HWND list, int row, int column, const char* text);
// At most size - 1 bytes of the cell.
void GetListCell(HWND list, int row, int column, char* out, int size);
void SelectListRow(HWND list, int row);
int ListRows(HWND list);

// Follows the user's clicks in selected: a row that becomes selected or is
// clicked; a click below the last row picks the first. True for a double
// click, which the dialog takes as its OK.
bool FollowListClicks(HWND list, NMHDR* header, int& selected);

} // namespace tarvo::cloud
