#pragma once
// Program versions: one constant each, used in titles, logs, reports, the
// update check and the version resources.

#define SPECTRINE_VERSION_MAJOR 1
#define SPECTRINE_VERSION_MINOR 44
#define SPECTRINE_VERSION_BUILD 0
#define SPECTRINE_VERSION_REVISION 0
#define SPECTRINE_VERSION_STRING "1.44.0.0"

#define ORVANTA_VERSION_MAJOR 0
#define ORVANTA_VERSION_MINOR 16
#define ORVANTA_VERSION_BUILD 0
#define ORVANTA_VERSION_REVISION 0
#define ORVANTA_VERSION_STRING "0.16.0.0"
