// The test driver's captures on a dialog of the test's own: a capture waits
// for a window that lies over the dialog to go and for the dialog to paint
// what it uncovered, gives nothing while the window stays, and the judge of
// a dialog's capture finds a control that drew nothing, a blank capture and
// another window's pixels, whatever the fonts draw.
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum { kLabel = 101, kField = 102, kButton = 103, kList = 104, kBlank = 105 };

// A class of control that paints only its background: a control whose
// drawing is missing.
LRESULT CALLBACK blankProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(wnd, &ps);
    EndPaint(wnd, &ps);
    return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

HWND addControl(HWND dlg, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  HWND ctl = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return ctl;
}

HWND gToClose = nullptr;

void CALLBACK closeOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  DestroyWindow(gToClose);
}

// One dialog window for the suite (Wine takes a while to take a window off
// the screen): a label, a field, a button and a list of three rows.
class Capture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    WNDCLASSA blank = {};
    blank.lpfnWndProc = blankProc;
    blank.hInstance = GetModuleHandleA(nullptr);
    blank.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    blank.lpszClassName = "CaptureTestBlank";
    RegisterClassA(&blank);
    WNDCLASSA black = blank;
    black.lpfnWndProc = DefWindowProcA;
    black.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    black.lpszClassName = "CaptureTestBlack";
    RegisterClassA(&black);

    dlg_ = CreateWindowExA(0, "#32770", "capture", WS_POPUP | WS_VISIBLE, 100, 100, 360, 240, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    addControl(dlg_, "STATIC", "A label", 0, kLabel, 10, 10, 120, 16);
    addControl(dlg_, "EDIT", "A field", WS_BORDER | ES_AUTOHSCROLL, kField, 10, 34, 160, 22);
    addControl(dlg_, "BUTTON", "A button", BS_PUSHBUTTON, kButton, 190, 32, 100, 26);
    HWND list = addControl(dlg_, "LISTBOX", "", WS_BORDER, kList, 10, 70, 200, 120);
    for (const char* row : {"first row", "second row", "third row"})
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    UpdateWindow(dlg_);
  }
  static void TearDownTestSuite() { DestroyWindow(dlg_); }
  void SetUp() override { ASSERT_NE(dlg_, nullptr); }

  static HWND dlg_;
};

HWND Capture::dlg_ = nullptr;

TEST_F(Capture, AWholeDialogHasNoFault) {
  const testdrv::Image shot = testdrv::captureWindow(dlg_, true);
  ASSERT_EQ(shot.width, 360);
  ASSERT_EQ(shot.height, 240);
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, dlg_), "");
}

// Controls whose drawing is missing, each added alone: one that paints only
// the background, and a list whose owner (this dialog) draws none of its rows.
TEST_F(Capture, ControlsThatDrewNothingAreNamed) {
  const struct {
    const char* cls;
    const char* text;
    DWORD style;
    const char* faults;
  } cases[] = {
      {"CaptureTestBlank", "Not drawn", 0, "control 105 (CaptureTestBlank \"Not drawn\"): nothing drawn where it lies\n"},
      {"LISTBOX", "", WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
       "control 105 (ListBox \"\"): row 0 shows no text\ncontrol 105 (ListBox \"\"): row 1 shows no text\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    HWND ctl = addControl(dlg_, c.cls, c.text, c.style, kBlank, 230, 80, 100, 60);
    for (const char* row : {"first", "second"}) SendMessageA(ctl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    const testdrv::Image shot = testdrv::captureWindow(dlg_, true);
    EXPECT_EQ(testdrv::dialogDrawnFaults(shot, dlg_), c.faults);
    DestroyWindow(ctl);
  }
}

// Captures that are not the dialog's drawing: each control is named, and
// where the fill is not the background, the free area too.
TEST_F(Capture, BlankCapturesAreFaults) {
  const DWORD face = GetSysColor(COLOR_3DFACE);
  const uint32_t background = uint32_t(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
  for (uint32_t fill : {background, 0x000000u}) {
    SCOPED_TRACE(fill);
    testdrv::Image blank;
    blank.width = 360;
    blank.height = 240;
    blank.pixels.assign(size_t(blank.width) * blank.height, fill);
    const std::string faults = testdrv::dialogDrawnFaults(blank, dlg_);
    for (const char* control : {"control 101 ", "control 102 ", "control 103 ", "control 104 "})
      EXPECT_NE(faults.find(control), std::string::npos) << faults;
    EXPECT_EQ(faults.find("where no control lies") != std::string::npos, fill != background) << faults;
  }
}

// A window over the dialog: no capture while it stays; once it goes, the
// capture waits until the dialog has painted what it uncovered.
TEST_F(Capture, AWindowOverTheDialogIsWaitedFor) {
  HWND over = CreateWindowExA(0, "CaptureTestBlack", "over", WS_POPUP | WS_VISIBLE, 150, 150, 200, 120, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  UpdateWindow(over);
  EXPECT_TRUE(testdrv::captureWindow(dlg_, true).empty());

  // Gone while the capture waits: a timer of this thread, which the capture's
  // waits pump.
  gToClose = over;
  const UINT_PTR timer = SetTimer(nullptr, 0, 300, closeOnTimer);
  const testdrv::Image shot = testdrv::captureWindow(dlg_, true);
  KillTimer(nullptr, timer);
  EXPECT_FALSE(IsWindow(over));
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(testdrv::dialogDrawnFaults(shot, dlg_), "");
}

} // namespace
