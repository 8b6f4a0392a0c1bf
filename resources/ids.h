/* Resource and control ids of the library's module. Included by the
 * templates and by the code that drives them. */
#ifndef TARVO_RESOURCE_IDS_H
#define TARVO_RESOURCE_IDS_H

/* Dialog templates */
#define IDD_MEDIA_PIN 2017
#define IDD_DELAY_MESSAGE 2019
#define IDD_SIGN_PASSWORD 2037
#define IDD_CAPS_LOCK_WARNING 2411

/* Pictures */
#define IDI_PROGRESS 2006
#define IDI_TOKEN 2013
#define IDI_CERT_VALID 2016
#define IDI_CERT_EXPIRED 2245
#define IDI_CERT_EXPIRING 2247
#define IDB_MEDIA_STRIP 2264
#define IDB_SIGN_PASSWORD 2235
#define IDB_CAPS_LOCK 2412

/* Controls of the please-wait window */
#define IDC_DELAY_ICON 2035
#define IDC_DELAY_TEXT 2034

/* Controls of the Caps Lock notice */
#define IDC_CAPS_TEXT 2316
#define IDC_CAPS_PICTURE 2317

/* Controls of the certificate password prompt */
#define IDC_SIGN_PASSWORD_EDIT 2057
#define IDC_SIGN_PASSWORD_LABEL 2075
#define IDC_SIGN_PASSWORD_PICTURE 2076

/* Controls of the media PIN prompt */
#define IDC_PIN_EDIT 2032
#define IDC_PIN_HINT 2078
#define IDC_PIN_WARNING 2079
#define IDC_PIN_LABEL 2080
#define IDC_PIN_GROUP 2081

/* The PKCS#11 driver choice */
#define IDD_HSM_SELECT 2243
#define IDC_HSM_LIST 2135
#define IDC_HSM_STATUS 2144
#define IDC_HSM_INSTALL 2145
#define IDC_HSM_LIST_LABEL 2146

#include "lifecycle_ids.h"

#endif
