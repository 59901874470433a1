// Resource ids of the collectors' own dialogs (collectors.rc).
#pragma once

#define IDD_OPENCL_DETAILS 181
#define IDC_OPENCL_DETAILS_LIST 1225
