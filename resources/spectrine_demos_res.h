#pragma once
// Resource identifiers of the built-in demos' dialogs.

#define IDD_DEMO_WINDOW 137
#define IDD_DEMO_OPTIONS 161

// Controls of the "OpenGL Demo Startup Options" dialog
#define IDC_DEMO_HEIGHT 1109
#define IDC_DEMO_WIDTH 1108
#define IDC_DEMO_SIZE_GROUP 1110
#define IDC_DEMO_WIDTH_LABEL 1111
#define IDC_DEMO_HEIGHT_LABEL 1112
#define IDC_DEMO_URL 1124
#define IDC_DEMO_BENCHMARK_TEXT 1125
#define IDC_DEMO_OPEN_URL 1126
#define IDC_DEMO_DESCRIPTION 1128
#define IDC_DEMO_MSAA 1134
