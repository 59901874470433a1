#pragma once
// Resource identifiers of spectrine.

// Dialogs
#define IDD_MAIN 129
#define IDD_GPU_PAGE 130
#define IDD_OPENGL_PAGE 131
#define IDD_TOOLS_PAGE 160
#define IDD_SPLASH 172
#define IDD_CUDA_PAGE 175
#define IDD_OPENCL_PAGE 179
#define IDD_DEMOS_PAGE 193
#define IDD_VULKAN_PAGE 194

// Icons
#define IDI_SPECTRINE 169

// Controls of the main dialog
#define IDC_MAIN_TAB 1000

// Controls of the splash
#define IDC_SPLASH_MESSAGE 1143
#define IDC_SPLASH_TITLE 1144

// The "GPU" page
#include "spectrine_page_gpu_res.h"

// The "OpenGL" page and its dialogs
#include "spectrine_page_opengl_res.h"

// The "Tools" page
#include "spectrine_page_tools_res.h"

// The "3D Demos" page
#include "spectrine_page_demos_res.h"
