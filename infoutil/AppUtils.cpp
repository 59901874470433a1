/*
 * Gathers small Win32 helpers: message boxes that also trace their text, a shell launcher, timer
 * and number functions, and the subclassing that makes a static control act as a link. For links,
 * convertStaticToHyperlink replaces the window procedures of the control and its parent and keeps
 * the former procedures and the control's fonts as window properties. Both replacements look up
 * their predecessor there on each message, forward what they don't handle, and undo themselves on
 * WM_DESTROY.
 */
#include "AppUtils.h"

#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "AppState.h"
#include "halvrend/hvUtils.h"

using Halvio_nsp::hvTraceMgr;

// ---- message boxes --------------------------------------------------------------

namespace {

const size_t kMessageBoxTextSize = 32000;

void showBox(const char* caption, UINT icon, int traceLevel, const char* format, va_list args) {
  std::vector<char> text(kMessageBoxTextSize, '\0');
  // vsnprintf cuts longer text to fit and still returns the full length, so only a negative
  // result, a formatting error, empties the buffer. A null format leaves the zero fill, an empty
  // text.
  if (format && vsnprintf(text.data(), text.size(), format, args) < 0) text[0] = '\0';
  MessageBoxA(nullptr, text.data(), caption, MB_OK | icon);
  // The text is data, never a format.
  hvTraceMgr::getInstance()->logTrace(traceLevel, "%s", text.data());
}

} // namespace

void showErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  showBox("Spectrine Error", MB_ICONERROR, Halvio_nsp::HV_TRACE_ERROR, format, args);
  va_end(args);
}

void showInfoBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  showBox("Spectrine Info", MB_ICONINFORMATION, Halvio_nsp::HV_TRACE_INFO, format, args);
  va_end(args);
}

void showWarningBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  showBox("Spectrine Warning", MB_ICONWARNING, Halvio_nsp::HV_TRACE_WARNING, format, args);
  va_end(args);
}

// ---- shell, timer, numbers --------------------------------------------------------

void shellOpen(const char* target) {
  if (!target || !*target) return;
  ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

int getAppElapsedMs(bool reset) {
  if (reset) gAppState.appTimer.reset();
  return gAppState.appTimer.getElapsedMs();
}

float celsiusToFahrenheit(float celsius) { return celsius * 1.8f + 32.0f; }

int divideRoundUp(int a, int b) {
  if (b == 0) return 0;
  if (b == -1) return -a; // INT_MIN / -1 would trap; the remainder is 0 anyway
  return a / b + (a % b != 0 ? 1 : 0);
}

// Adds what is missing to the next multiple: step 16 and value 35 leave r = 3, so 35 + 16 - 3 =
// 48, while 48 itself comes back unchanged.
unsigned roundUpToMultiple(unsigned step, unsigned value) {
  if (step == 0) return value;
  unsigned r = value % step;
  return r == 0 ? value : value + step - r;
}

// ---- hyperlink statics --------------------------------------------------------------

namespace {

const char kPropOriginalProc[] = "_Hyperlink_Original_Proc_";
const char kPropOriginalFont[] = "_Hyperlink_Original_Font_";
const char kPropUnderlineFont[] = "_Hyperlink_Underline_Font_";
const char kPropFromStatic[] = "_Hyperlink_From_Static_";

WNDPROC originalProc(HWND wnd) {
  return reinterpret_cast<WNDPROC>(GetPropA(wnd, kPropOriginalProc));
}

LRESULT CALLBACK hyperlinkParentProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = originalProc(wnd);
  if (!previous) return DefWindowProcA(wnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CTLCOLORSTATIC: {
    HWND control = reinterpret_cast<HWND>(lParam);
    if (GetPropA(control, kPropFromStatic)) {
      // The previous procedure runs first because it may set a text colour of its own; setting
      // blue afterwards makes it win, while the returned background brush is kept.
      LRESULT brush = CallWindowProcA(previous, wnd, msg, wParam, lParam);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 192));
      return brush;
    }
    break;
  }
  case WM_DESTROY:
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(wnd, kPropOriginalProc);
    return CallWindowProcA(previous, wnd, msg, wParam, lParam);
  }
  return CallWindowProcA(previous, wnd, msg, wParam, lParam);
}

LRESULT CALLBACK hyperlinkControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = originalProc(wnd);
  if (!previous) return DefWindowProcA(wnd, msg, wParam, lParam);
  switch (msg) {
  // Returning TRUE ends cursor processing; passing the message on would let the default handling
  // put another cursor back.
  case WM_SETCURSOR: {
    HCURSOR cursor = LoadCursor(nullptr, IDC_HAND);
    if (!cursor) cursor = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(cursor);
    return TRUE;
  }
  case WM_MOUSEMOVE:
    // Capture doubles as the hover flag: the first move over the control underlines it and takes
    // the capture, which keeps moves coming once the pointer has left, so the else branch can
    // notice the exit.
    if (GetCapture() != wnd) {
      HFONT underline = static_cast<HFONT>(GetPropA(wnd, kPropUnderlineFont));
      SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(underline), FALSE);
      InvalidateRect(wnd, nullptr, FALSE);
      SetCapture(wnd);
    } else {
      RECT rect;
      GetWindowRect(wnd, &rect);
      // Under capture the client coordinates can be negative: a low word of 0xFFFB must become -5,
      // not 65531, before the conversion to screen coordinates.
      POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(wnd, &pt);
      if (!PtInRect(&rect, pt)) {
        HFONT font = static_cast<HFONT>(GetPropA(wnd, kPropOriginalFont));
        SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        InvalidateRect(wnd, nullptr, FALSE);
        ReleaseCapture();
      }
    }
    break;
  case WM_DESTROY: {
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    HFONT font = static_cast<HFONT>(GetPropA(wnd, kPropOriginalFont));
    // The control must let go of the underlined font before that font is deleted.
    SendMessageA(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HFONT underline = static_cast<HFONT>(GetPropA(wnd, kPropUnderlineFont));
    if (underline) DeleteObject(underline);
    RemovePropA(wnd, kPropOriginalProc);
    RemovePropA(wnd, kPropOriginalFont);
    RemovePropA(wnd, kPropUnderlineFont);
    RemovePropA(wnd, kPropFromStatic);
    return CallWindowProcA(previous, wnd, msg, wParam, lParam);
  }
  }
  return CallWindowProcA(previous, wnd, msg, wParam, lParam);
}

} // namespace

int convertStaticToHyperlink(HWND dlg, int id) {
  HWND control = GetDlgItem(dlg, id);
  if (!control) return 1;
  HWND parent = GetParent(control);
  if (parent) {
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
    // A second link in the same parent finds the replacement already in place; storing it as its
    // own predecessor would make it call itself without end.
    if (proc != hyperlinkParentProc) {
      // The property has to exist before the switch, since the new procedure finds its predecessor
      // there and otherwise falls back to DefWindowProcA.
      SetPropA(parent, kPropOriginalProc, reinterpret_cast<HANDLE>(proc));
      SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hyperlinkParentProc));
    }
  }
  SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);

  WNDPROC controlProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(control, GWLP_WNDPROC));
  if (controlProc != hyperlinkControlProc) {
    SetPropA(control, kPropOriginalProc, reinterpret_cast<HANDLE>(controlProc));
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hyperlinkControlProc));

    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    SetPropA(control, kPropOriginalFont, font);
    LOGFONTA lf = {};
    HFONT underline = nullptr;
    // A null font means the control uses the system font, so the stock GUI font supplies the
    // description. If no font can be made, underline stays null and WM_DESTROY deletes nothing.
    if (GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof(lf),
                   &lf)) {
      lf.lfUnderline = 1;
      underline = CreateFontIndirectA(&lf);
    }
    SetPropA(control, kPropUnderlineFont, underline);
    SetPropA(control, kPropFromStatic, reinterpret_cast<HANDLE>(1));
  }
  return 1;
}
