#include "CommandLine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AppState.h"

namespace {

// What an option reads where its text was found:
//   Count  a whole number from 0 (a count, size, duration or index): a
//          negative one is not read, like one that is not a number, and
//          leaves the field as it was (the demos take durations and loop
//          counts as unsigned, where -1 would be some four billion);
//   Int    any int, for the sizes whose demo checks their range itself and
//          refuses one outside it with a message naming the value;
//   Float  a number; "nan" is not read, since it would pass every clamp of
//          the code that uses it.
enum class ValueKind { None, Count, Int, Float, Raw };

struct OptionValue {
  bool read = false;   // Count, Int, Float: the conversion succeeded
  int i = 0;
  float f = 0.0f;
  const char* rest = nullptr; // the command line right after the option text
};

struct Option {
  const char* text;
  ValueKind kind;
  void (*apply)(AppState& s, const OptionValue& v);
};

// A decimal integer as "%d" reads it: leading white space, an optional sign,
// digits. A number outside the int range is not readable.
bool readInt(const char* p, int& out) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool readFloat(const char* p, float& out) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return false;
  char* end = nullptr;
  float v = std::strtof(p, &end);
  if (end == p || std::isnan(v)) return false;
  out = v;
  return true;
}

// Copies at most maxLen characters of [begin, end) into text.
// Its row in kOptions below carries the same text.
const char kRunVorlDemoOption[] = "/run_vorl_demo=";

// The demo's name after "/run_vorl_demo=": one word, as "%s" reads it
// (leading white space skipped, the value ends at the next white space).
const char* vorlDemoWord(const char* rest, const char** end) {
  const char* p = rest;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  *end = p;
  while (**end && !std::isspace(static_cast<unsigned char>(**end))) ++*end;
  return p;
}

void assignBounded(std::string& text, const char* begin, const char* end, size_t maxLen) {
  size_t n = static_cast<size_t>(end - begin);
  text.assign(begin, n < maxLen ? n : maxLen);
}

void setDuration(AppState& s, const OptionValue& v) {
  if (!v.read) return;
  s.benchDurationMs = v.i;
  s.vorlBenchDurationMs = s.benchDurationMs;
}

#define FLAG(text, body) {text, ValueKind::None, [](AppState& s, const OptionValue&) { body; }}
#define COUNT_OPTION(text, body) \
  {text, ValueKind::Count, [](AppState& s, const OptionValue& v) { if (v.read) { body; } }}
#define INT_OPTION(text, body) \
  {text, ValueKind::Int, [](AppState& s, const OptionValue& v) { if (v.read) { body; } }}
#define FLOAT_OPTION(text, body) \
  {text, ValueKind::Float, [](AppState& s, const OptionValue& v) { if (v.read) { body; } }}
#define START_DEMO(text, flag) FLAG(text, s.startDemo[flag] = 1)

// Processing order: of two rows that write the same field the later wins.
const Option kOptions[] = {
    FLAG("/no_logfile", s.logEnabled = 0),
    FLAG("/no_online_check", s.onlineCheckEnabled = 0),
    FLAG("/gl30", (s.engineGLMajor = 3, s.engineGLMinor = 0)),
    FLAG("/gl31", (s.engineGLMajor = 3, s.engineGLMinor = 1)),
    FLAG("/gl32", (s.engineGLMajor = 3, s.engineGLMinor = 2)),
    FLAG("/disable_gl3_torus_radeon_fix", s.glTorusRadeonFix = 0),
    FLAG("/disable_gl_render_in_cl_demos", s.glRenderInCLDemos = 0),
    COUNT_OPTION("/demo_msaa=", {
      s.demoMsaa = v.i;
      switch (v.i) {
      case 0: s.demoMsaaLabel = "Off"; break;
      case 2: s.demoMsaaLabel = "2X MSAA"; break;
      case 4: s.demoMsaaLabel = "4X MSAA"; break;
      case 8: s.demoMsaaLabel = "8X MSAA"; break;
      default: break; // other sample counts keep the label
      }
    }),
    COUNT_OPTION("/demo_win_width=", s.demoWindowWidth = v.i),
    COUNT_OPTION("/demo_win_height=", s.demoWindowHeight = v.i),
    FLAG("/cl_log_results", s.benchLogResults = 1),
    FLAG("/bench_log_results", s.benchLogResults = 1),
    // Its text contains "/cl_log_results", which has already done its work.
    FLAG("/cl_log_results_surface_deformer", (void)s),
    {"/cl_duration=", ValueKind::Count, setDuration},
    {"/bench_duration=", ValueKind::Count, setDuration},
    {"/benchmark_duration=", ValueKind::Count, setDuration},
    FLAG("/benchmark_log_results", (s.benchLogResults = 1, s.vorlBenchLogResults = 1)),
    FLAG("/demo_fullscreen", s.demoFullscreen = 1),
    FLAG("/read_vk_amd_shader_core_properties", s.vkReadAmdShaderCoreProps = 1),
    FLAG("/read_vk_khr_driver_properties", s.vkReadKhrDriverProps = 1),
    FLAG("/read_vk_ext_pci_bus_info", s.vkReadExtPciBusInfo = 1),
    FLAG("/close_app_end_of_demo", s.closeAppAtEndOfDemo = 1),
    START_DEMO("/start_demo_cl_deformer", START_DEMO_CL_DEFORMER),
    START_DEMO("/start_demo_cl_postfx", START_DEMO_CL_POSTFX),
    START_DEMO("/start_demo_cl_particles", START_DEMO_CL_PARTICLES),
    START_DEMO("/start_demo_cl_julia", START_DEMO_CL_JULIA),
    START_DEMO("/start_demo_gl4_tessellation", START_DEMO_GL4_TESSELLATION),
    START_DEMO("/start_demo_gl3_torus", START_DEMO_GL3_TORUS),
    START_DEMO("/start_demo_gl3_triangle", START_DEMO_GL3_TRIANGLE),
    START_DEMO("/start_demo_gl2_furry_cube", START_DEMO_GL2_FURRY_CUBE),
    START_DEMO("/start_demo_gl2_hdr_dof", START_DEMO_GL2_HDR_DOF),
    START_DEMO("/start_demo_gl2_gi", START_DEMO_GL2_GI),
    START_DEMO("/start_demo_gl2_soft_shadows", START_DEMO_GL2_SOFT_SHADOWS),
    START_DEMO("/start_demo_gl2_point_sprite", START_DEMO_GL2_POINT_SPRITE),
    START_DEMO("/start_demo_gl2_vtf", START_DEMO_GL2_VTF),
    START_DEMO("/start_demo_gl2_toon", START_DEMO_GL2_TOON),
    START_DEMO("/start_demo_gl2_simple_torus", START_DEMO_GL2_SIMPLE_TORUS),
    FLAG("/cl_gpu", s.clDemoDeviceType = kClDeviceTypeGpu),
    FLAG("/cl_cpu", s.clDemoDeviceType = kClDeviceTypeCpu),
    {"/cl_device_index=", ValueKind::Count,
     [](AppState& s, const OptionValue& v) {
       if (v.read) s.clDeviceIndex = v.i;
       s.clDeviceIndexGiven = 1; // also when the value cannot be read
     }},
    FLAG("/disable_vulkan_support", s.vkSupportEnabled = 0),
    {"/vk_gpu_index=", ValueKind::Count,
     [](AppState& s, const OptionValue& v) { s.vkGpuIndex = v.read ? v.i : -1; }},
    {"/run_vorl_demo=", ValueKind::Raw,
     [](AppState& s, const OptionValue& v) {
       const char* end = nullptr;
       const char* p = vorlDemoWord(v.rest, &end);
       if (end != p) assignBounded(s.vorlDemoName, p, end, kMaxVorlDemoNameLength);
     }},
    FLOAT_OPTION("/gl4_tess_level_outer=", s.tessLevelOuter = v.f),
    FLOAT_OPTION("/gl4_tess_level_inner=", s.tessLevelInner = v.f),
    FLAG("/gl4_no_tess_level_anim", s.tessLevelAnimated = 0),
    INT_OPTION("/cl_surface_segs_x=", s.clSurfaceSegsX = v.i == 0 ? 1 : v.i),
    INT_OPTION("/cl_surface_segs_z=", s.clSurfaceSegsZ = v.i == 0 ? 1 : v.i),
    COUNT_OPTION("/cl_kernel_workload=", s.clKernelWorkloadSin = v.i),
    COUNT_OPTION("/cl_kernel_workload_sin=", s.clKernelWorkloadSin = v.i),
    FLAG("/cl_kernel_workload_sin_do_check", s.clKernelWorkloadSinCheck = 1),
    FLAG("/cl_demo_native_sin_disabled", s.clDemoNativeSin = 0),
    FLAG("/cl_demo_gl_interop_disabled", s.clDemoGLInterop = 0),
    FLAG("/cl_demo_explicit_workgroup_size_disabled", s.clDemoExplicitWorkgroup = 0),
    COUNT_OPTION("/cl_kernel_workload_mad=", s.clKernelWorkloadMad = v.i),
    FLAG("/cl_demo_use_local_mem", s.clDemoUseLocalMem = 1),
    INT_OPTION("/cl_particles_gpu=", s.clParticlesGpu = v.i),
    INT_OPTION("/cl_particles_cpu=", s.clParticlesCpu = v.i),
    FLAG("/cl_particles_sin", s.clParticlesSin = 1),
    FLAG("/cl_julia_not_animated", s.clJuliaAnimated = 0),
    INT_OPTION("/cl_julia_rtt_size=", s.clJuliaRttSize = v.i),
    FLAG("/disable_cl_support", s.clSupportEnabled = 0),
    FLAG("/disable_cl_platform_extensions_reading", s.clReadPlatformExtensions = 0),
    {"/append_timestamp_to_report", ValueKind::Raw,
     [](AppState& s, const OptionValue& v) {
       // "=%d" after the option text; without a readable value the
       // timestamp is off.
       int value = 0;
       bool read = v.rest[0] == '=' && readInt(v.rest + 1, value);
       s.reportAppendTimestamp = (read && value != 0) ? 1 : 0;
     }},
    FLAG("/exp_xml_report", s.exportXml = 1),
    FLAG("/exp_txt_report", s.exportTxt = 1),
    FLAG("/exp_txt_report_wexlo", (s.exportTxt = 1, s.reportDeveloperSection = 1)),
    {"/exp_full_filename=", ValueKind::Raw,
     [](AppState& s, const OptionValue& v) {
       // In double quotes: up to the next quote (or the end of the line). A
       // quote that a Unix shell passed on inside the argument reaches the
       // program as \" (Wine escapes it), and that form is read the same
       // way. Without quotes: one word, up to the next blank.
       const char* p = v.rest;
       const bool escaped = p[0] == '\\' && p[1] == '"';
       const char* end = nullptr;
       if (escaped || p[0] == '"') {
         p += escaped ? 2 : 1;
         end = std::strchr(p, '"');
         if (!end) end = p + std::strlen(p);
         // The backslash of the closing \" is not part of the name.
         if (escaped && end > p && end[-1] == '\\' && *end == '"') --end;
       } else {
         end = p;
         while (*end && *end != ' ' && *end != '\t') ++end;
       }
       assignBounded(s.reportPath, p, end, kMaxReportPathLength);
     }},
};

#undef FLAG
#undef COUNT_OPTION
#undef INT_OPTION
#undef FLOAT_OPTION
#undef START_DEMO

const size_t kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 68, "every command-line option, once");

} // namespace

void parseCommandLine(AppState& state, const char* commandLine) {
  if (!commandLine) return;
  for (const Option& opt : kOptions) {
    const char* at = std::strstr(commandLine, opt.text);
    if (!at) continue;
    OptionValue v;
    v.rest = at + std::strlen(opt.text);
    switch (opt.kind) {
    case ValueKind::Count: v.read = readInt(v.rest, v.i) && v.i >= 0; break;
    case ValueKind::Int: v.read = readInt(v.rest, v.i); break;
    case ValueKind::Float: v.read = readFloat(v.rest, v.f); break;
    case ValueKind::None:
    case ValueKind::Raw: break;
    }
    opt.apply(state, v);
  }
}

void parseCommandLine(const char* commandLine) { parseCommandLine(gAppState, commandLine); }

bool commandLineNamesVorlDemo(const char* commandLine) {
  const char* at = commandLine ? std::strstr(commandLine, kRunVorlDemoOption) : nullptr;
  if (!at) return false;
  const char* end = nullptr;
  return vorlDemoWord(at + sizeof(kRunVorlDemoOption) - 1, &end) != end;
}

size_t commandLineOptionCount() { return kOptionCount; }

const char* commandLineOptionText(size_t i) { return i < kOptionCount ? kOptions[i].text : nullptr; }
