// The report writers and files on their own: escaping, well-formed XML when a
// buffer runs full, text line ends, export file names, file writers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "Report.h"
#include "ReportWriter.h"
#include "TestDriver.h"
#include "report_res.h"
#include "XmlCheck.h"

namespace {

std::string wrap(const ReportBuffer& body) {
  return std::string("<?xml version=\"1.0\"?>\n<spectrine>") + body.text() + "\n</spectrine>";
}

// A report-shaped document: nested sections, attributes, list items, a
// section left by an early return.
void writeSample(ReportWriter& w, int repeats) {
  for (int r = 0; r < repeats; ++r) {
    w.heading("Section");
    ReportSection outer(w, "graphics_cards");
    w.value("- Mode: 1x1", "cur_display_mode", "1x1");
    for (int g = 0; g < 3; ++g) {
      ReportSection gpu(w, "gpu");
      w.value("  - Name: A & B <\"x\">", "name", "A & B <\"x\">");
      w.valuef("bus_id", "%d", g);
      {
        ReportSection ps(w, "pstate");
        w.valuef("gpu_clock", "%d", 1500 + g);
        if (g == 1) continue;  // early exit of the inner scope
        w.valuef("mem_clock", "%d", 5000);
      }
      ReportSection list(w, "extensions");
      for (int e = 0; e < 4; ++e) w.element("li", "GL_ARB_<ext>&");
    }
  }
}

TEST(ReportXmlWriter, EscapesEveryValueAndKeepsNamesValid) {
  ReportBuffer body;
  {
    XmlReportWriter xml(body);
    ReportSection s(xml, "gpu");
    xml.attribute("name", "Tom & Jerry <GTX> \"Ti\" 'pro'");
    xml.attribute("ctl", std::string("a\x01" "b\tc\nd").c_str());
    xml.attribute("name", "second");           // a repeat gets its own name
    xml.attribute("1bad key", "v");            // not a name: made into one
    xml.element("li", "x<y&z>");
  }
  xmlcheck::Element root;
  std::string error;
  ASSERT_TRUE(xmlcheck::parse(wrap(body), &root, &error)) << error << "\n" << body.text();
  const xmlcheck::Element* gpu = root.child("gpu");
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(gpu->attr("name"), "Tom & Jerry <GTX> \"Ti\" 'pro'");
  EXPECT_EQ(gpu->attr("ctl"), "a?b\tc\nd");
  EXPECT_EQ(gpu->attr("name_2"), "second");
  EXPECT_EQ(gpu->attributes.size(), 4u);
  ASSERT_NE(gpu->child("li"), nullptr);
  EXPECT_EQ(gpu->child("li")->text, "x<y&z>");
}

TEST(ReportXmlWriter, AttributeAfterAChildBecomesAnElement) {
  ReportBuffer body;
  {
    XmlReportWriter xml(body);
    ReportSection s(xml, "opencl");
    { ReportSection p(xml, "platform"); }
    xml.attribute("late", "1");
  }
  xmlcheck::Element root;
  std::string error;
  ASSERT_TRUE(xmlcheck::parse(wrap(body), &root, &error)) << error;
  ASSERT_NE(root.child("opencl")->child("late"), nullptr);
  EXPECT_EQ(root.child("opencl")->child("late")->text, "1");
}

// Every cut, from a buffer that holds nothing to one that holds everything,
// still gives a well-formed body.
TEST(ReportXmlWriter, BodyCutAtAnyBufferSizeStaysWellFormed) {
  ReportBuffer full;
  {
    XmlReportWriter xml(full);
    writeSample(xml, 2);
  }
  const int32_t total = full.length();
  ASSERT_GT(total, 500);
  for (int32_t capacity = 1; capacity <= total + 2; capacity += (capacity < 200 ? 1 : 7)) {
    ReportBuffer body(capacity);
    bool truncated;
    {
      XmlReportWriter xml(body);
      writeSample(xml, 2);
      xml.finish();
      truncated = xml.truncated();
    }
    xmlcheck::Element root;
    std::string error;
    ASSERT_TRUE(xmlcheck::parse(wrap(body), &root, &error))
        << "capacity " << capacity << ": " << error << "\n" << body.text();
    EXPECT_LE(body.length(), capacity - 1);
    // Room kept for end tags may cut a little early, never late.
    if (capacity - 1 < total) {
      EXPECT_TRUE(truncated) << capacity;
    }
    if (!truncated) {
      EXPECT_STREQ(body.text(), full.text()) << capacity;
    }
  }
}

TEST(ReportTextWriter, LinesEndInCrLfForDisplayAndLfForFiles) {
  ReportBuffer display, file;
  TextReportWriter text(display, file);
  text.heading("System / CPU");
  text.line("- CPU Name: two\r\nlines");
  text.line("");
  EXPECT_STREQ(display.text(),
               "===================================[ System / CPU ]\r\n- CPU Name: two  lines\r\n\r\n");
  EXPECT_STREQ(file.text(),
               "===================================[ System / CPU ]\n- CPU Name: two  lines\n\n");
}

TEST(ReportTextWriter, TextLongerThanTheBufferIsCutAtItsEnd) {
  ReportBuffer display(16), file(16);
  TextReportWriter text(display, file);
  text.line("0123456789");
  text.line("abcdefghij");
  EXPECT_EQ(display.length(), 15);
  EXPECT_STREQ(display.text(), "0123456789\r\nabc");
  EXPECT_STREQ(file.text(), "0123456789\nabcd");
}

TEST(ReportExport, FileNames) {
  SYSTEMTIME t = {};
  t.wYear = 2020; t.wMonth = 3; t.wDay = 5; t.wHour = 14; t.wMinute = 7; t.wSecond = 9;
  struct Case {
    bool xml, txt, stamp;
    const char* given;
    const char* wantXml;
    const char* wantTxt;
  } cases[] = {
      {true, true, false, nullptr, "./_report.xml", "./_report.txt"},
      {true, false, true, nullptr, "./_report_20200305.140709.xml", "./_report_20200305.140709.txt"},
      {true, true, true, "", "./_report_20200305.140709.xml", "./_report_20200305.140709.txt"},
      // One export: the given name as it stands.
      {false, true, false, "C:\\out\\r.xml", "C:\\out\\r.xml", "C:\\out\\r.xml"},
      // Both: each keeps its own file.
      {true, true, false, "C:\\out\\r.xml", "C:\\out\\r.xml", "C:\\out\\r.txt"},
      {true, true, false, "C:\\out\\r.TXT", "C:\\out\\r.xml", "C:\\out\\r.TXT"},
      {true, true, false, "C:\\out.d\\report", "C:\\out.d\\report", "C:\\out.d\\report.txt"},
      {true, true, true, "x.rep", "x.rep", "x.txt"},
  };
  for (const Case& c : cases) {
    ReportExportOptions options;
    options.exportXml = c.xml;
    options.exportTxt = c.txt;
    options.appendTimestamp = c.stamp;
    options.reportPath = c.given;
    ReportExportPaths paths;
    EXPECT_TRUE(makeReportExportPaths(options, t, &paths));
    EXPECT_STREQ(paths.xml, c.wantXml) << (c.given ? c.given : "(none)");
    EXPECT_STREQ(paths.txt, c.wantTxt) << (c.given ? c.given : "(none)");
  }
}

// A name is never cut to MAX_PATH (a cut name can be another file, and both
// exports one): names that do not fit are refused, with a reason.
TEST(ReportExport, NamesThatDoNotFitAreRefused) {
  SYSTEMTIME t = {};
  t.wYear = 2020; t.wMonth = 3; t.wDay = 5;
  const std::string base = "C:\\out\\";
  struct Case {
    const char* what;
    std::string given;
    bool xml, txt;
    bool fits;
  } cases[] = {
      {"longest name that fits", base + std::string(MAX_PATH - 1 - base.size() - 4, 'a') + ".xml", true, false, true},
      {"one character more", base + std::string(MAX_PATH - base.size() - 4, 'a') + ".xml", true, false, false},
      {"far too long", base + std::string(3000, 'a') + ".xml", true, true, false},
      // Fits alone, but not with the text report's extension added.
      {"text name longer", base + std::string(MAX_PATH - 1 - base.size(), 'a'), false, true, true},
      {"text name longer, both", base + std::string(MAX_PATH - 1 - base.size(), 'a'), true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportExportOptions options;
    options.exportXml = c.xml;
    options.exportTxt = c.txt;
    options.reportPath = c.given.c_str();
    ReportExportPaths paths;
    EXPECT_EQ(makeReportExportPaths(options, t, &paths), c.fits);
    std::string failure;
    EXPECT_EQ(checkReportExportPaths(options, &failure), c.fits);
    if (c.fits) {
      EXPECT_TRUE(failure.empty());
      EXPECT_EQ(c.given, c.xml && !c.txt ? paths.xml : paths.txt);
    } else {
      EXPECT_STREQ(paths.xml, "");
      EXPECT_STREQ(paths.txt, "");
      EXPECT_NE(failure.find("too long"), std::string::npos) << failure;
    }
  }
}

TEST(ReportFiles, WrittenInTextModeAndFailuresReported) {
  testdrv::TempDir dir("report_files");
  ReportBuffers buffers;
  {
    TextReportWriter text(buffers.displayText, buffers.fileText);
    XmlReportWriter xml(buffers.xmlBody);
    ReportTee both(text, xml);
    writeSample(both, 1);
  }
  buffers.built = true;
  const std::string txt = dir.file("r.txt"), xmlPath = dir.file("r.xml");
  ASSERT_TRUE(writeTxtReportFrom(buffers, txt.c_str()));
  ASSERT_TRUE(writeXmlReportFrom(buffers, xmlPath.c_str()));
  const std::string text = testdrv::readFile(txt);
  EXPECT_EQ(text, buffers.displayText.text());  // the file holds what the dialog shows
  xmlcheck::Element root;
  std::string error;
  const std::string doc = testdrv::readFile(xmlPath);
  ASSERT_TRUE(xmlcheck::parse(doc, &root, &error)) << error;
  EXPECT_EQ(root.name, "spectrine");
  EXPECT_EQ(root.child("graphics_cards")->child("gpu", 2)->attr("name"), "A & B <\"x\">");
  EXPECT_EQ(doc.rfind("\r\n\r\n</spectrine>"), doc.size() - 16);

  EXPECT_FALSE(writeTxtReportFrom(buffers, dir.file("missing\\r.txt").c_str()));
  EXPECT_FALSE(writeXmlReportFrom(buffers, dir.file("missing\\r.xml").c_str()));
  EXPECT_FALSE(writeXmlReportFrom(buffers, nullptr));
  EXPECT_FALSE(writeTxtReportFrom(buffers, ""));
}

// Buffers that could not be allocated are no report: no file is created, not
// even an empty one, and the export fails and says so.
TEST(ReportFiles, UnallocatedBuffersFailAndWriteNothing) {
  testdrv::TempDir dir("report_nomem");
  ReportBuffer::setAllocatorForTests([](std::size_t, std::size_t) -> void* { return nullptr; });
  ReportBuffers buffers;
  ReportBuffer::setAllocatorForTests(nullptr);
  ASSERT_FALSE(buffers.allocated());
  EXPECT_STREQ(buffers.fileText.text(), "");
  {
    TextReportWriter text(buffers.displayText, buffers.fileText);
    XmlReportWriter xml(buffers.xmlBody);
    ReportTee both(text, xml);
    writeSample(both, 1);  // nothing to write into, and no crash
  }
  buffers.built = true;
  EXPECT_FALSE(writeTxtReportFrom(buffers, dir.file("r.txt").c_str()));
  EXPECT_FALSE(writeXmlReportFrom(buffers, dir.file("r.xml").c_str()));
  EXPECT_FALSE(testdrv::fileExists(dir.file("r.txt")));
  EXPECT_FALSE(testdrv::fileExists(dir.file("r.xml")));

  ReportExportOptions options;
  options.exportXml = options.exportTxt = true;
  const std::string given = dir.file("given.xml");
  options.reportPath = given.c_str();
  std::vector<std::string> failures;
  EXPECT_EQ(runReportExportFrom(buffers, options, &failures), 1);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].find("Report export failed:"), 0u) << failures[0];
  EXPECT_FALSE(testdrv::fileExists(given));
  EXPECT_FALSE(testdrv::fileExists(dir.file("given.txt")));
}

TEST(ReportFiles, EmptyBodyGivesPrologBannerAndRoot) {
  testdrv::TempDir dir("report_empty");
  ReportBuffers buffers;
  const std::string path = dir.file("e.xml");
  ASSERT_TRUE(writeXmlReportFrom(buffers, path.c_str()));
  const std::string doc = testdrv::readFile(path);
  xmlcheck::Element root;
  std::string error;
  ASSERT_TRUE(xmlcheck::parse(doc, &root, &error)) << error;
  EXPECT_TRUE(root.children.empty());
  EXPECT_EQ(doc.find("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"), 0u);
  EXPECT_NE(doc.find("* Spectrine v1.44.0.0 report\r\n"), std::string::npos);
}

}  // namespace

namespace {

// The "Report" dialog shows exactly the text a text export writes, and shows
// it again the same way when opened a second time.
TEST(ReportDialog, ShowsTheTextTheFileHolds) {
  ReportBuffers& report = getReport();
  if (!report.built) {
    TextReportWriter text(report.displayText, report.fileText);
    XmlReportWriter xml(report.xmlBody);
    ReportTee both(text, xml);
    writeSample(both, 400);  // more than an edit control takes by default
    report.built = true;
  }
  testdrv::TempDir dir("report_dialog");
  const std::string path = dir.file("shown.txt");
  ASSERT_TRUE(writeTxtReport(path.c_str()));
  const std::string file = testdrv::readFile(path);
  ASSERT_GT(file.size(), 32768u);
  for (int pass = 0; pass < 2; ++pass) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141), nullptr,
                                     reportDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(testdrv::controlText(dialog, 1090), file);
    EXPECT_NE(GetDlgItem(dialog, 1092), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 1093), nullptr);
    DestroyWindow(dialog);
  }
}

}  // namespace

namespace {

// The common save-file dialog the report dialog opens, found by its title.
HWND waitForSaveDialog(const char* title) {
  return testdrv::waitForWindow(GetCurrentProcessId(), "#32770", title, 10000);
}

// Types a full path into the save-file dialog's name field and confirms.
bool saveAs(HWND save, const std::string& path) {
  const int nameFields[] = {0x47C /* name combo box */, 0x480 /* name edit */};
  bool set = false;
  for (int id : nameFields)
    if (!set && GetDlgItem(save, id)) set = SetDlgItemTextA(save, id, path.c_str()) != 0;
  if (!set) return false;
  return PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK))) != 0;
}

bool waitForFile(const std::string& path, DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 50) {
    if (testdrv::fileExists(path)) {
      testdrv::pause(200);  // let the writer close it
      return true;
    }
    testdrv::pause(50);
  }
  return false;
}

bool waitGone(HWND wnd, DWORD ms) {
  for (DWORD waited = 0; waited < ms && IsWindow(wnd); waited += 50) testdrv::pause(50);
  return !IsWindow(wnd);
}

} // namespace

// The dialog's own export buttons, through the standard save-file dialog:
// the text file holds exactly what the dialog shows, the XML file is the
// document the unattended export writes, and a cancelled save writes nothing.
TEST(ReportDialog, ExportButtonsWriteWhatTheDialogShows) {
  ReportBuffers& report = getReport();
  if (!report.built) {
    TextReportWriter text(report.displayText, report.fileText);
    XmlReportWriter xml(report.xmlBody);
    ReportTee both(text, xml);
    writeSample(both, 40);
    report.built = true;
  }
  testdrv::TempDir dir("report_dialog_export");
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  INT_PTR ended = -1;
  std::thread shown([&] { ended = showReportDialog(GetModuleHandleA(nullptr), nullptr, nullptr); });
  HWND dialog = testdrv::waitForWindow(GetCurrentProcessId(), "#32770", "Spectrine Full Report", 10000);
  ASSERT_NE(dialog, nullptr);
  const std::string onScreen = testdrv::controlText(dialog, IDC_REPORT_TEXT);
  ASSERT_FALSE(onScreen.empty());

  struct Case {
    int button;
    const char* title;
    const char* name;
  };
  const Case cases[] = {
      {IDC_REPORT_EXPORT_TXT, "Export report to text File (*.txt)", "shown.txt"},
      {IDC_REPORT_EXPORT_XML, "Export report to XML File (*.xml)", "shown.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    if (c.button == IDC_REPORT_EXPORT_TXT) {
      // Cancelled first: nothing is written, the report dialog stays.
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      HWND cancelled = waitForSaveDialog(c.title);
      ASSERT_NE(cancelled, nullptr);
      PostMessageA(cancelled, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      ASSERT_TRUE(waitGone(cancelled, 5000));
      EXPECT_TRUE(IsWindow(dialog));
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    HWND save = waitForSaveDialog(c.title);
    ASSERT_NE(save, nullptr);
    const std::string path = dir.file(c.name);
    ASSERT_TRUE(saveAs(save, path));
    ASSERT_TRUE(waitForFile(path, 5000)) << path;
    ASSERT_TRUE(waitGone(save, 5000));
  }
  EXPECT_EQ(testdrv::readFile(dir.file("shown.txt")), onScreen);
  const std::string unattended = dir.file("unattended.xml");
  ASSERT_TRUE(writeXmlReport(unattended.c_str()));
  EXPECT_EQ(testdrv::readFile(dir.file("shown.xml")), testdrv::readFile(unattended));
  // Saving elsewhere leaves the process's current directory, against which
  // other parts of the program open relative paths, where it was.
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);
  // The cancelled save wrote nothing under its default name.
  EXPECT_FALSE(testdrv::fileExists("spectrine_report.txt"));

  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  shown.join();
  EXPECT_EQ(ended, IDOK);
}
