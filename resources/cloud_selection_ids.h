// Templates, controls and pictures of the cloud certificate list and of the
// certificate summary the cloud selection shows before an upload.
#pragma once

// The cloud certificate list.
#define IDD_CLOUD_CERT_LIST 2306
#define IDC_CLOUD_LIST_VIEW 2188
#define IDC_CLOUD_LIST_CANCEL 2229
#define IDC_CLOUD_LIST_OK 2230
#define IDC_CLOUD_LIST_HEADER 2244
#define IDC_CLOUD_LIST_SWITCH_USER 2245
#define IDC_CLOUD_LIST_UPLOAD 2248
#define IDC_CLOUD_LIST_CLOSE 2296

// The certificate summary of the upload offer.
#define IDD_CLOUD_CERT_INFO 2311
#define IDC_CLOUD_INFO_HOLDER 2220
#define IDC_CLOUD_INFO_VALIDITY 2221
#define IDC_CLOUD_INFO_ISSUER 2222
#define IDC_CLOUD_INFO_OK 2235
#define IDC_CLOUD_INFO_CANCEL 2236
#define IDC_CLOUD_INFO_HEADER 2293
#define IDC_CLOUD_INFO_SWITCH_USER 2294
#define IDC_CLOUD_INFO_CLOSE 2297

// Pictures.
#define IDB_CLOUD_ROW_NORMAL 2394
#define IDB_CLOUD_ROW_WARNING 2395
#define IDB_CLOUD_ROW_EXPIRED 2396
#define IDB_CLOUD_SELECT 2324
#define IDB_CLOUD_UPLOAD 2356
#define IDB_CLOUD_INFO_BACKGROUND 2329
// Drawn by the other cloud families and shared: the close mark and the
// cancel button (cloud_dialogs_ids.h), the wide OK and the switch button.
#include "cloud_dialogs_ids.h"
#define IDB_CLOUD_OK_WIDE 2318
#define IDB_CLOUD_SWITCH_USER 2355
