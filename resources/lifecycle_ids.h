/* Ids of the certificate-lifecycle dialogs: password change, storage choice,
 * viewer, issuing and notice dialogs, number entries, validation page. */
#ifndef TARVO_LIFECYCLE_IDS_H
#define TARVO_LIFECYCLE_IDS_H

/* Templates */
#define IDD_CPS_CONFIRM 2001
#define IDD_REF_AUTH 2002
#define IDD_PASSWORD_CHANGE 2003
#define IDD_SAVE_STORAGE 2007
#define IDD_WARN_EXPIRE 2020
#define IDD_VIEW_GENERAL 2021
#define IDD_VIEW_DETAIL 2022
#define IDD_ROOT_CONFIRM 2048
#define IDD_GET_SSN 2049
#define IDD_POLICY_INFO 2054
#define IDD_AUTH_CODE 2246

/* Pictures */
#define IDB_AUTH_TO_PHONE 2302
#define IDB_AUTH_FROM_PHONE 2303

/* Subscriber agreements: resource type "CPS", Korean id, English id + 1 */
#define IDR_CPS_KOREAN 2265
#define IDR_CPS_ENGLISH 2266

/* Viewer page titles */
#define IDS_VIEW_SIGN_KO 32772
#define IDS_VIEW_KM_KO 32773
#define IDS_VIEW_CA_KO 32774
#define IDS_VIEW_ROOT_KO 32775
#define IDS_VIEW_SIGN_EN 32776
#define IDS_VIEW_KM_EN 32777
#define IDS_VIEW_CA_EN 32778
#define IDS_VIEW_ROOT_EN 32779
#define IDS_VIEW_USER_KO 32780

/* Password change */
#define IDC_PWC_CURRENT 2012
#define IDC_PWC_NEW 2014
#define IDC_PWC_CONFIRM 2015
#define IDC_PWC_CHANGE 2018
#define IDC_PWC_NOTICE 2077
#define IDC_PWC_RULE 2078
#define IDC_PWC_CURRENT_LABEL 2082
#define IDC_PWC_NEW_LABEL 2083
#define IDC_PWC_CONFIRM_LABEL 2084

/* Subscriber agreement */
#define IDC_CPS_TEXT 2004
#define IDC_CPS_AGREE 2005
#define IDC_CPS_DISAGREE 2008

/* Reference number and authorisation code */
#define IDC_REF_NUMBER 2010
#define IDC_REF_CODE 2011
#define IDC_REF_HEAD 2077
#define IDC_REF_NUMBER_LABEL 2078
#define IDC_REF_CODE_LABEL 2079

/* Expiry notice */
#define IDC_EXPIRE_NO_MORE 2035
#define IDC_EXPIRE_MESSAGE 2036
#define IDC_EXPIRE_HINT 2037
#define IDC_EXPIRE_UPDATE 2085

/* Approval number */
#define IDC_AUTH_PICTURE 2066
#define IDC_AUTH_DIRECTION 2067
#define IDC_AUTH_LABEL 2082
#define IDC_AUTH_DASH1 2083
#define IDC_AUTH_DASH2 2084
#define IDC_AUTH_PART1 2163
#define IDC_AUTH_PART2 2164
#define IDC_AUTH_PART3 2165
#define IDC_AUTH_STEPS 2166

/* Registration number */
#define IDC_SSN_EDIT 2072
#define IDC_SSN_HINT 2154

/* Storage choice */
#define IDC_STORAGE_DESCRIPTION 2056
#define IDC_STORAGE_HEAD 2077
#define IDC_STORAGE_GROUP 2078
#define IDC_STORAGE_LIST 2153

/* Viewer */
#define IDC_VIEW_RESULT 2044
#define IDC_VIEW_LIST 2046
#define IDC_VIEW_DETAIL 2047
#define IDC_VIEW_VERIFY 2065
#define IDC_VIEW_MORE 2073
#define IDC_VIEW_ROOT 2074
#define IDC_POLICY_TEXT 2074

/* Root confirmation */
#define IDC_ROOT_TEXT 2070
#define IDC_ROOT_LINK 2071
#define IDC_ROOT_HEAD 2146
#define IDC_ROOT_NOTE 2147

#endif
