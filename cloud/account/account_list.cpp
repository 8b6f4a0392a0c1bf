#include "cloud/account/account_list.h"

namespace tarvo::cloud {

ImageListHandle SetUpAccountList(HWND list, int rowHeight, std::span<const ListColumn> columns) {
    // A one-pixel-wide image list is what gives the rows their height.
    ImageListHandle images(::ImageList_Create(1, rowHeight, ILC_COLOR, 1, 1));
    ::SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images.get()));
    ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    int index = 0;
    for (const ListColumn& c : columns) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = c.format;
        column.cx = c.width;
        column.pszText = const_cast<char*>(c.title);
        column.iSubItem = index;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
        ++index;
    }
    return images;
}

int AddListRow(HWND list, const char* first) {
    LVITEMA row{};
    row.mask = LVIF_TEXT;
    row.iItem = ListRows(list);
    row.pszText = const_cast<char*>(first);
    return static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
}

void SetListCell(HWND list, int row, int column, const char* text) {
    LVITEMA cell{};
    cell.iSubItem = column;
    cell.pszText = const_cast<char*>(text);
    ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

void GetListCell(HWND list, int row, int column, char* out, int size) {
    LVITEMA cell{};
    cell.iSubItem = column;
    cell.pszText = out;
    cell.cchTextMax = size;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

void SelectListRow(HWND list, int row) {
    LVITEMA state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

int ListRows(HWND list) {
    return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

bool FollowListClicks(HWND list, NMHDR* header, int& selected) {
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        auto* view = reinterpret_cast<NMLISTVIEW*>(header);
        if ((view->uChanged & LVIF_STATE) && (view->uNewState & LVIS_SELECTED)) selected = view->iItem;
        return false;
    }
    case NM_CLICK: {
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem >= 0) {
            selected = click->iItem;
        } else if (ListRows(list) > 0) {
            SelectListRow(list, 0);
            selected = 0;
        }
        return false;
    }
    case NM_DBLCLK: {
        auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
        if (click->iItem >= 0) selected = click->iItem;
        return true;
    }
    default:
        return false;
    }
}

} // namespace tarvo::cloud
