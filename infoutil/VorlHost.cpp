/*
 * Starts and ends the host SDK, keeping a ready flag and a plug-in handle so that
 * terminateVorlDemos undoes just what initVorlDemos set up, and passes the SDK's log text to the
 * application log.
 */
#include "VorlHost.h"

#include <string>

#include "AppLog.h"
#include "version.h"
#include "vors/vors.h"

namespace {

bool gSdkReady = false;
int gPluginHandle = 0;

} // namespace

void vorsLogCallback(const char* text, void*) {
  if (text) gAppLog.print("%s", text);
}

bool initVorlDemos() {
  vors::set_host_app_name_and_version("Spectrine", SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR,
                                      SPECTRINE_VERSION_BUILD, SPECTRINE_VERSION_REVISION);
  if (!vors::initialize_v2(nullptr, vorsLogCallback, nullptr)) return false;
  gSdkReady = true;
  const std::string appDir = vors::get_app_directory();
  // The folder names are appended directly, so appDir has to end in a separator.
  vors::set_libs_dir((appDir + "vorldemos/libs/").c_str());
  vors::set_plugins_dir((appDir + "vorcplugins/").c_str());
  gPluginHandle = vors::load_plugin("plugin_vorc_gpumon_x32.dll");
  // The demo catalogue is built here once the demo runner is in.
  return true;
}

bool startVorlDemoById(const char*, int, int, const char*, bool, int) { return false; }

bool terminateVorlDemos() {
  if (!gSdkReady) return false;
  // The plug-in is unloaded while the SDK still runs; a handle of 0 or less is skipped.
  if (gPluginHandle > 0) vors::unload_plugin(gPluginHandle);
  gPluginHandle = 0;
  vors::terminate();
  gSdkReady = false;
  return false;
}

int getVorlDemoCount() { return 0; }
