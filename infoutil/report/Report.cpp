#include "Report.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "Probelux.h"
#include "report_res.h"
#include "version.h"

namespace {

ReportBuffers *gReport = nullptr;

// Opens in text mode (LF becomes CR LF) and writes every piece; false when
// the file cannot be created or a write or the close fails.
class TextFile {
public:
  explicit TextFile(const char *path) : m_file(path && *path ? std::fopen(path, "w") : nullptr) {
    m_ok = m_file != nullptr;
  }
  ~TextFile() { close(); }
  void write(const char *text, std::size_t length) {
    if (m_file && length && std::fwrite(text, 1, length, m_file) != length)
      m_ok = false;
  }
  void write(const char *text) { write(text, std::strlen(text)); }
  bool close() {
    if (m_file) {
      if (std::fclose(m_file) != 0)
        m_ok = false;
      m_file = nullptr;
    }
    return m_ok;
  }

private:
  std::FILE *m_file;
  bool m_ok;
};

} // namespace

ReportBuffers &getReport() {
  if (!gReport)
    gReport = new ReportBuffers();
  return *gReport;
}

void freeReport() {
  delete gReport;
  gReport = nullptr;
}

void buildReportInto(ReportBuffers &buffers, const ReportSources &sources) {
  if (buffers.built)
    return;
  TextReportWriter text(buffers.displayText, buffers.fileText);
  // The body sits inside the document's root element.
  XmlReportWriter xml(buffers.xmlBody, 1);
  ReportTee both(text, xml);
  writeReportSections(both, sources);
  xml.finish();
  buffers.xmlTruncated = xml.truncated();
  buffers.built = true;
}

void buildReport(const ReportSources &sources) { buildReportInto(getReport(), sources); }

bool writeTxtReportFrom(const ReportBuffers &buffers, const char *path) {
  TextFile file(path);
  file.write(buffers.fileText.text(), static_cast<std::size_t>(buffers.fileText.length()));
  return file.close();
}

bool writeXmlReportFrom(const ReportBuffers &buffers, const char *path) {
  TextFile file(path);
  char piece[512];
  file.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n");
  file.write("<!--**********************************************************\n");
  std::snprintf(piece, sizeof(piece), "* %s v%d.%d.%d.%d report\n", "Spectrine",
                SPECTRINE_VERSION_MAJOR, SPECTRINE_VERSION_MINOR, SPECTRINE_VERSION_BUILD,
                SPECTRINE_VERSION_REVISION);
  file.write(piece);
  file.write("* Spectrine GPU information utility, (C) Spectrine developers\n");
  file.write("* http://www.spectrine.net/\n");
  file.write("* http://www.spectrine.net/forum/\n");
  file.write("***********************************************************-->\n");
  file.write("\n<spectrine>");
  file.write(buffers.xmlBody.text(), static_cast<std::size_t>(buffers.xmlBody.length()));
  file.write("\n\n</spectrine>");
  return file.close();
}

bool writeTxtReport(const char *path) { return writeTxtReportFrom(getReport(), path); }
bool writeXmlReport(const char *path) { return writeXmlReportFrom(getReport(), path); }

// ---- command-line export ----

namespace {

bool endsWithNoCase(const char *text, const char *tail) {
  const std::size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && _stricmp(text + n - m, tail) == 0;
}

// path with its last extension (if any, in the last path component)
// replaced by extension.
void replaceExtension(const char *path, const char *extension, char *out, std::size_t size) {
  std::size_t cut = std::strlen(path);
  for (std::size_t i = cut; i > 0; --i) {
    const char c = path[i - 1];
    if (c == '\\' || c == '/' || c == ':')
      break;
    if (c == '.') {
      cut = i - 1;
      break;
    }
  }
  std::snprintf(out, size, "%.*s%s", static_cast<int>(cut), path, extension);
}

} // namespace

void makeReportExportPaths(const ReportExportOptions &options, const SYSTEMTIME &now,
                           ReportExportPaths *paths) {
  const char *given = options.reportPath;
  if (given && *given) {
    std::snprintf(paths->xml, sizeof(paths->xml), "%s", given);
    std::snprintf(paths->txt, sizeof(paths->txt), "%s", given);
    if (options.exportXml && options.exportTxt) {
      // Both exports: one file each, never one over the other.
      if (endsWithNoCase(given, ".txt"))
        replaceExtension(given, ".xml", paths->xml, sizeof(paths->xml));
      else
        replaceExtension(given, ".txt", paths->txt, sizeof(paths->txt));
    }
    return;
  }
  if (options.appendTimestamp) {
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%.4i%.2i%.2i.%.2i%.2i%.2i", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    std::snprintf(paths->xml, sizeof(paths->xml), "./_report_%s.xml", stamp);
    std::snprintf(paths->txt, sizeof(paths->txt), "./_report_%s.txt", stamp);
  } else {
    std::snprintf(paths->xml, sizeof(paths->xml), "./_report.xml");
    std::snprintf(paths->txt, sizeof(paths->txt), "./_report.txt");
  }
}

int runReportExport(const ReportExportOptions &options) {
  if (!options.exportXml && !options.exportTxt)
    return -1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  ReportExportPaths paths;
  makeReportExportPaths(options, now, &paths);
  bool ok = true;
  if (options.exportXml && !writeXmlReport(paths.xml))
    ok = false;
  if (options.exportTxt && !writeTxtReport(paths.txt))
    ok = false;
  return ok ? 0 : 1;
}

// ---- "Report" dialog ----

namespace {

struct ReportDialogState {
  const ReportSources *sources;
};

void exportFromDialog(HWND dialog, bool xml) {
  char path[MAX_PATH];
  std::snprintf(path, sizeof(path), "%s", xml ? "spectrine_report.xml" : "spectrine_report.txt");
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = xml ? "XML data File (*.xml)\0*.xml\0" : "Text File (*.txt)\0*.txt\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof(path);
  ofn.lpstrTitle = xml ? "Export report to XML File (*.xml)" : "Export report to text File (*.txt)";
  // The demos open their media relative to the current directory: saving a
  // report elsewhere must not move it.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameA(&ofn))
    return;
  const bool ok = xml ? writeXmlReport(path) : writeTxtReport(path);
  if (!ok) {
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof(text), "The report could not be written to %s.", path);
    MessageBoxA(dialog, text, "Spectrine Error", MB_OK | MB_ICONERROR);
  }
}

BOOL onReportInitDialog(HWND dialog, ReportDialogState *state) {
  char caption[512];
  const char *renderer = Probelux::getInstance()->getOpenGLRenderer();
  std::snprintf(caption, sizeof(caption), "%s Full Report - %s", "Spectrine",
                renderer ? renderer : "");
  SetWindowTextA(dialog, caption);
  if (state->sources)
    buildReport(*state->sources);
  const ReportBuffers &report = getReport();
  // The report can exceed the edit control's default limit of 32K characters.
  SendDlgItemMessageA(dialog, IDC_REPORT_TEXT, EM_SETLIMITTEXT,
                      static_cast<WPARAM>(report.displayText.capacity()), 0);
  SetDlgItemTextA(dialog, IDC_REPORT_TEXT, report.displayText.length() ? report.displayText.text() : "");
  return TRUE;
}

} // namespace

INT_PTR CALLBACK reportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto *state = new ReportDialogState{reinterpret_cast<const ReportSources *>(lParam)};
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    return onReportInitDialog(dialog, state);
  }
  auto *state = reinterpret_cast<ReportDialogState *>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case IDC_REPORT_EXPORT_XML:
      exportFromDialog(dialog, true);
      return TRUE;
    case IDC_REPORT_EXPORT_TXT:
      exportFromDialog(dialog, false);
      return TRUE;
    }
    break;
  case WM_DESTROY:
    delete state;
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    break;
  }
  return FALSE;
}

INT_PTR showReportDialog(HINSTANCE instance, HWND owner, const ReportSources *sources) {
  return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_REPORT), owner, reportDialogProc,
                         reinterpret_cast<LPARAM>(sources));
}
