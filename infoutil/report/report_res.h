#pragma once
// Resource identifiers of the "Report" dialog.

#define IDD_REPORT 141
#define IDC_REPORT_TEXT 1090
#define IDC_REPORT_EXPORT_XML 1092
#define IDC_REPORT_EXPORT_TXT 1093
