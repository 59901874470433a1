#pragma once
// Resource identifiers of spectrine's update-check dialog.

#define IDD_UPDATE_CHECK 140
#define IDC_UPDATE_TEXT 1082
#define IDC_UPDATE_DOWNLOAD 1083
