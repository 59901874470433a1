#pragma once
// Resource identifiers of spectrine's "OpenCL" page (dialog IDD_OPENCL_PAGE).

#define IDC_CL_MAKER_BUTTON 1142
#define IDC_CL_KHRONOS_BUTTON 1143
#define IDC_CL_DETAILS_BUTTON 1144
#define IDC_CL_PLATFORM_LIST 1183
#define IDC_CL_PLATFORM_COUNT 1186
#define IDC_CL_DEVICE_LIST 1194
#define IDC_CL_DEVICE_COUNT 1195
// Device indices of the OpenCL demos, read by the "3D Demos" page.
#define IDC_CL_DEMO_GPU_DEVICE 1237
#define IDC_CL_DEMO_CPU_DEVICE 1238
#define IDC_CL_DEMO_GPU_LABEL 1235
#define IDC_CL_DEMO_CPU_LABEL 1236

// Value fields (read-only edits); each label is its field's id minus one.
#define IDC_CL_PLATFORM_VERSION 1188
#define IDC_CL_WORK_GROUP_SIZE 1190
#define IDC_CL_EXTENSION_COUNT 1192
#define IDC_CL_WORK_ITEM_SIZES 1197
#define IDC_CL_TYPE 1199
#define IDC_CL_IMAGE_2D 1201
#define IDC_CL_VERSION 1205
#define IDC_CL_DRIVER 1207
#define IDC_CL_COMPUTE_UNITS 1209
#define IDC_CL_CLOCK 1211
#define IDC_CL_GLOBAL_MEMORY 1215
#define IDC_CL_MAX_SAMPLERS 1217
#define IDC_CL_LOCAL_MEMORY 1219
#define IDC_CL_CONSTANT_BUFFER 1221
#define IDC_CL_IMAGE_3D 1223
