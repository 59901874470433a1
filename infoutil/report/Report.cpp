/*
 * Builds the GPU report once into memory and hands it out as a text file, an XML file or the
 * contents of a dialog. buildReportInto runs the section writers a single time through a tee,
 * which fills the display text, the file text and the XML body together. The process-wide report
 * behind getReport serves the dialog and the plain entry points, while the variants ending in From
 * take the buffers from the caller. A report must be built before it is written. The command-line
 * export first settles its file names, claims them if they are timestamped, then writes and
 * collects one message per failure.
 */
#include "Report.h"

#include <commdlg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Probelux.h"
#include "report_res.h"
#include "version.h"

namespace {

// Owned here: getReport creates it on first use and freeReport deletes it. References from
// getReport are dead after that, and the next getReport starts with an empty, unbuilt report.
ReportBuffers *gReport = nullptr;

// Opens in text mode (LF becomes CR LF) and writes every piece; false when
// the file cannot be created or a write or the close fails.
class TextFile {
public:
  // fopen sets errno itself when it fails, but a null or empty path never reaches it, so errno is
  // set by hand below for the message that addFailure builds.
  explicit TextFile(const char *path) : m_file(path && *path ? std::fopen(path, "w") : nullptr) {
    m_ok = m_file != nullptr;
    if (!path || !*path)
      errno = ENOENT;
  }
  // Closes the file if the caller did not, but the result is lost here. Writers therefore return
  // close() themselves.
  ~TextFile() { close(); }
  void write(const char *text, std::size_t length) {
    // A short write clears m_ok for good; later writes may succeed, yet close() still reports the
    // failure.
    if (m_file && length && std::fwrite(text, 1, length, m_file) != length)
      m_ok = false;
  }
  void write(const char *text) { write(text, std::strlen(text)); }
  bool close() {
    if (m_file) {
      // fclose flushes what is still buffered, so a full disk may show up only here. Clearing
      // m_file afterwards lets the destructor call close() again without closing twice.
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
  // Once built, the buffers keep their content even if other sources are passed.
  if (buffers.built)
    return;
  TextReportWriter text(buffers.displayText, buffers.fileText);
  // The body sits inside the document's root element.
  XmlReportWriter xml(buffers.xmlBody, 1);
  ReportTee both(text, xml);
  writeReportSections(both, sources);
  // The XML must be finished before its truncated state is read. The built flag comes last, after
  // all three buffers have their content.
  xml.finish();
  buffers.xmlTruncated = xml.truncated();
  buffers.built = true;
}

void buildReport(const ReportSources &sources) { buildReportInto(getReport(), sources); }

bool writeTxtReportFrom(const ReportBuffers &buffers, const char *path) {
  if (!buffers.fileText.allocated()) {
    errno = ENOMEM;
    return false;
  }
  TextFile file(path);
  // The file text has bare LF line ends because TextFile opens in text mode; writing displayText
  // here would turn its CR LF into CR CR LF.
  file.write(buffers.fileText.text(), static_cast<std::size_t>(buffers.fileText.length()));
  return file.close();
}

bool writeXmlReportFrom(const ReportBuffers &buffers, const char *path) {
  if (!buffers.xmlBody.allocated()) {
    errno = ENOMEM;
    return false;
  }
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
  // The body holds fragments without a root, so the root element is opened here and closed after
  // it. An XML document needs exactly one root.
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
  // The length test comes first, so text + n - m cannot point before the start. "Run.TXT" ends
  // with ".txt" here, as case is ignored.
  return n >= m && _stricmp(text + n - m, tail) == 0;
}

// path with its last extension (if any, in the last path component)
// replaced by extension; the length of the whole result, as snprintf gives it.
int replaceExtension(const char *path, const char *extension, char *out, std::size_t size) {
  // Starts at the full length, so a name without an extension just gets the new one appended. The
  // scan runs backwards and stops at a separator: "C:\run.1\gpu" becomes "C:\run.1\gpu.txt", while
  // "gpu.v2.xml" loses only ".xml".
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
  return std::snprintf(out, size, "%.*s%s", static_cast<int>(cut), path, extension);
}

} // namespace

bool makeReportExportPaths(const ReportExportOptions &options, const SYSTEMTIME &now,
                           ReportExportPaths *paths) {
  const char *given = options.reportPath;
  int xmlLength = 0, txtLength = 0;
  if (given && *given) {
    xmlLength = std::snprintf(paths->xml, sizeof(paths->xml), "%s", given);
    txtLength = std::snprintf(paths->txt, sizeof(paths->txt), "%s", given);
    // For example "gpu.txt" stays the text file and the XML goes to "gpu.xml"; "gpu.log" is the
    // XML file and the text goes to "gpu.txt". With one export requested both paths hold the given
    // name, but just one is written.
    if (options.exportXml && options.exportTxt) {
      // Both exports: one file each, never one over the other.
      if (endsWithNoCase(given, ".txt"))
        xmlLength = replaceExtension(given, ".xml", paths->xml, sizeof(paths->xml));
      else
        txtLength = replaceExtension(given, ".txt", paths->txt, sizeof(paths->txt));
    }
  } else if (options.appendTimestamp) {
    char stamp[64];
    // The precisions pad with zeros, so names sort by time: hour 9, minute 5, second 2 give
    // "090502".
    std::snprintf(stamp, sizeof(stamp), "%.4i%.2i%.2i.%.2i%.2i%.2i", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    xmlLength = std::snprintf(paths->xml, sizeof(paths->xml), "./_report_%s.xml", stamp);
    txtLength = std::snprintf(paths->txt, sizeof(paths->txt), "./_report_%s.txt", stamp);
  } else {
    xmlLength = std::snprintf(paths->xml, sizeof(paths->xml), "./_report.xml");
    txtLength = std::snprintf(paths->txt, sizeof(paths->txt), "./_report.txt");
  }
  const int limit = static_cast<int>(sizeof(paths->xml));
  // snprintf returns the uncut length, so a value at or above the array size means the name was
  // cut. With MAX_PATH at 260, 259 characters fit and 260 do not.
  if (xmlLength < 0 || xmlLength >= limit || txtLength < 0 || txtLength >= limit) {
    paths->xml[0] = paths->txt[0] = '\0';
    return false;
  }
  return true;
}

bool checkReportExportPaths(const ReportExportOptions &options, std::string *failure) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  ReportExportPaths paths;
  // A trial run with the current time. The default names are far shorter than MAX_PATH, so a
  // failure can only come from the given name, which is what the message blames.
  if (makeReportExportPaths(options, now, &paths))
    return true;
  char text[160];
  std::snprintf(text, sizeof(text),
                "Report export failed: the file name given with /exp_full_filename= is too "
                "long (%u characters; at most %d fit).",
                static_cast<unsigned>(std::strlen(options.reportPath ? options.reportPath : "")),
                MAX_PATH - 1);
  if (failure)
    *failure = text;
  return false;
}

namespace {

// Creates path only when it does not exist yet; error gets the reason.
bool createNewFile(const char *path, DWORD *error) {
  // CREATE_NEW tests and creates in one step. Testing first and creating afterwards would let two
  // runs both find the name free.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(file);
  return true;
}

bool alreadyExists(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// Variant n of a timestamped name: "_report_<stamp>_<n>.<ext>".
bool variantPath(const char *base, int n, char *out, std::size_t size) {
  // Cuts at the last dot, the one before the extension; the stamp and the leading "./" have dots
  // of their own. The base must contain a dot, which the generated names do.
  const char *dot = std::strrchr(base, '.');
  const int length = std::snprintf(out, size, "%.*s_%d%s", static_cast<int>(dot - base), base, n, dot);
  return length > 0 && static_cast<std::size_t>(length) < size;
}

// Timestamped names are meant to be new: two runs in the same second in one
// folder would otherwise write the same pair of files. Takes the first
// variant whose files (those this run writes) are all new, creating them
// empty at once so that no other run takes them. On any other error the
// names stay as they are and the writer reports the failure.
void claimTimestampedPaths(const ReportExportOptions &options, ReportExportPaths *paths) {
  const ReportExportPaths base = *paths;
  const int kMaxVariants = 1000;
  for (int n = 1; n <= kMaxVariants; ++n) {
    // Round 1 tries the plain names; from round 2 on both names are derived from the saved base,
    // so a suffix never piles up on an earlier one.
    if (n > 1 && !(variantPath(base.xml, n, paths->xml, sizeof(paths->xml)) &&
                   variantPath(base.txt, n, paths->txt, sizeof(paths->txt))))
      break;
    DWORD error = 0;
    if (options.exportXml && !createNewFile(paths->xml, &error)) {
      if (alreadyExists(error))
        continue;
      break;
    }
    if (!options.exportTxt || createNewFile(paths->txt, &error))
      return;
    // The pair must share one number. If the XML name was free but the text name is taken, the
    // empty XML file just made is removed again, then the next number is tried for both.
    if (options.exportXml)
      DeleteFileA(paths->xml);
    if (!alreadyExists(error))
      break;
  }
  *paths = base;
}

void addFailure(std::vector<std::string> *failures, const char *what, const char *path) {
  if (!failures)
    return;
  char text[MAX_PATH + 160];
  // Reads errno, so it must be called right after the failed writer, before another call can
  // change it.
  std::snprintf(text, sizeof(text), "Report export failed: the %s could not be written to %s (%s).",
                what, path, std::strerror(errno));
  failures->push_back(text);
}

} // namespace

int runReportExportFrom(const ReportBuffers &buffers, const ReportExportOptions &options,
                        std::vector<std::string> *failures) {
  if (!options.exportXml && !options.exportTxt)
    return -1;
  if (!buffers.allocated()) {
    if (failures)
      failures->push_back("Report export failed: there was no memory for the report; no file was written.");
    return 1;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  ReportExportPaths paths;
  if (!makeReportExportPaths(options, now, &paths)) {
    std::string failure;
    // Runs the name check again just to get its message text.
    checkReportExportPaths(options, &failure);
    if (failures)
      failures->push_back(failure);
    return 1;
  }
  // Only generated timestamped names are claimed. Claiming a given or fixed name would add a
  // number to a name that is meant to replace the existing file.
  const bool timestamped = !(options.reportPath && *options.reportPath) && options.appendTimestamp;
  if (timestamped)
    claimTimestampedPaths(options, &paths);
  bool ok = true;
  if (options.exportXml && !writeXmlReportFrom(buffers, paths.xml)) {
    addFailure(failures, "XML report", paths.xml);
    ok = false;
  }
  // The text report is tried even when the XML report failed, so one bad path does not cost both
  // files and each failure gets its own message.
  if (options.exportTxt && !writeTxtReportFrom(buffers, paths.txt)) {
    addFailure(failures, "text report", paths.txt);
    ok = false;
  }
  return ok ? 0 : 1;
}

int runReportExport(const ReportExportOptions &options, std::vector<std::string> *failures) {
  return runReportExportFrom(getReport(), options, failures);
}

// ---- "Report" dialog ----

namespace {

struct ReportDialogState {
  // Borrowed from the caller of showReportDialog; may be null.
  const ReportSources *sources;
};

void exportFromDialog(HWND dialog, bool xml) {
  char path[MAX_PATH];
  // The buffer carries the suggested name into the file dialog and the chosen path out of it.
  std::snprintf(path, sizeof(path), "%s", xml ? "spectrine_report.xml" : "spectrine_report.txt");
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = dialog;
  // The filter is a list of zero-separated strings that ends with an empty one; the literal's own
  // terminator supplies that final zero.
  ofn.lpstrFilter = xml ? "XML data File (*.xml)\0*.xml\0" : "Text File (*.txt)\0*.txt\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof(path);
  ofn.lpstrTitle = xml ? "Export report to XML File (*.xml)" : "Export report to text File (*.txt)";
  // The demos open their media relative to the current directory: saving a
  // report elsewhere must not move it.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  // Also zero when the user cancels, in which case nothing is written or reported.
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
  // Does nothing if the report was built before; without sources the dialog shows whatever the
  // process's report holds.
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
    // The state lives as long as the window: allocated here, kept in DWLP_USER, deleted on
    // WM_DESTROY. Messages that arrive before WM_INITDIALOG find a null pointer there.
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
  // The call is modal and returns after the dialog has closed, so the sources need to live only as
  // long as this call.
  return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_REPORT), owner, reportDialogProc,
                         reinterpret_cast<LPARAM>(sources));
}
