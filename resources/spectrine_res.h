#pragma once
// Resource identifiers of spectrine.

#define IDD_MAIN 101
#define IDC_MAIN_TAB 1001
