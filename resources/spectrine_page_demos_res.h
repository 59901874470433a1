#pragma once
// Resource identifiers of spectrine's "3D Demos" page (dialog IDD_DEMOS_PAGE).

// Scene-engine demos
#define IDC_DEMOS_VORL_GROUP 1296
#define IDC_DEMOS_VORL_LIST 1288
#define IDC_DEMOS_VORL_START 1293
// Built-in OpenGL demos
#define IDC_DEMOS_GL_GROUP 1110
#define IDC_DEMOS_GL_LIST 1135
#define IDC_DEMOS_GL_START 1111
// Built-in OpenCL demos
#define IDC_DEMOS_CL_GROUP 1113
#define IDC_DEMOS_CL_LIST 1136
#define IDC_DEMOS_CL_START 1112

// Version, update check and links
#define IDC_DEMOS_VERSION 1086
#define IDC_DEMOS_UPDATE 1142
#define IDC_DEMOS_HOMEPAGE 1265
#define IDC_DEMOS_LATEST 1269
#define IDC_DEMOS_VORL_HOMEPAGE 1295
#define IDC_DEMOS_VORL_SDK 1297
