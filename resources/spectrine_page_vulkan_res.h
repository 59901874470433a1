#pragma once
// Resource identifiers of spectrine's "Vulkan" page (dialog IDD_VULKAN_PAGE)
// and of its output window (dialog IDD_VULKAN_OUTPUT).

#define IDD_VULKAN_OUTPUT 200

#define IDC_VK_OUTPUT_BUTTON 1142
#define IDC_VK_DEVICE_LIST 1285
#define IDC_VK_INSTANCE_EXTENSIONS 1286
#define IDC_VK_DEVICE_TEXT 1300
#define IDC_VK_INSTANCE_TEXT 1301
#define IDC_VK_OUTPUT_TEXT 1299
