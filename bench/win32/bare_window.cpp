// The baseline of the start-up figure: a bare Win32 window of the program's
// outer size, built the same way (static runtime, the same manifest), that
// does nothing else.
//
// For the breakdown of the program's start-up, its command line may name
// what to do before the window shows, each as one word: "chinese" (a line of
// Chinese drawn in the system's GUI font, as the program's captions are,
// which loads the font that has the characters), "comctl32" (the common
// controls made ready, a list view created), "ole32" (COM made ready for the
// thread), "shell32" and "winhttp" (the library loaded).

#include <windows.h>

#include <cwchar>

namespace {

HFONT g_chineseFont = nullptr;  // set when asked to draw Chinese

void drawChinese(HWND hwnd) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd, &paint);
  const HGDIOBJ old = SelectObject(dc, g_chineseFont);
  RECT line{10, 10, 260, 40};
  DrawTextW(dc, L"\u5173\u952E\u8BCD", -1, &line, DT_LEFT | DT_SINGLELINE);  // 关键词
  SelectObject(dc, old);
  EndPaint(hwnd, &paint);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_PAINT && g_chineseFont != nullptr) {
    drawChinese(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool asked(const wchar_t* commandLine, const wchar_t* word) { return std::wcsstr(commandLine, word) != nullptr; }

// Loaded at run time, so that the baseline itself imports no more than a
// window needs.
void doAsked(const wchar_t* commandLine, HWND hwnd, HINSTANCE instance) {
  if (asked(commandLine, L"chinese")) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    g_chineseFont = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (asked(commandLine, L"comctl32")) {
    if (const HMODULE comctl = LoadLibraryW(L"comctl32.dll")) {
      struct Classes {
        DWORD size;
        DWORD classes;
      };
      using Init = BOOL(WINAPI*)(const Classes*);
      const Classes classes{sizeof(Classes), 0x1 | 0x4000};  // list views and the standard classes
      if (const auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")))) {
        init(&classes);
      }
      CreateWindowExW(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE | 0x1 /* LVS_REPORT */, 300, 0, 100, 100, hwnd,
                      nullptr, instance, nullptr);
    }
  }
  if (asked(commandLine, L"ole32")) {
    if (const HMODULE ole = LoadLibraryW(L"ole32.dll")) {
      using Init = HRESULT(WINAPI*)(void*, DWORD);
      if (const auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")))) {
        init(nullptr, 0x2 | 0x4);  // COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE
      }
    }
  }
  if (asked(commandLine, L"shell32")) LoadLibraryW(L"shell32.dll");
  if (asked(commandLine, L"winhttp")) LoadLibraryW(L"winhttp.dll");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = L"QuorvaneBareWindow";
  RegisterClassExW(&windowClass);
  const HWND hwnd = CreateWindowExW(0, L"QuorvaneBareWindow", L"Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 277, 413, nullptr, nullptr, instance, nullptr);
  if (commandLine != nullptr) doAsked(commandLine, hwnd, instance);
  ShowWindow(hwnd, showCommand);
  UpdateWindow(hwnd);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
