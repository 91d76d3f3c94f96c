// A stand-in for Tycho Tracker's main window and its Known Object Database
// dialog, with the titles, ids and keyboard route Larkspan relies on:
// - a top-level window titled "Tycho v10 (stand-in)" with a menu bar
//   "&Settings" > "&General...", "&Known Objects..." (command 32863), so both
//   WM_COMMAND 32863 and Alt+S, Down, Enter open the dialog;
// - the dialog, a top-level window titled "Known Object Database", holding
//   an edit control with id 1136 whose text is the UTF-8 content of
//   "known_objects.txt" beside the program.
// With a file "menu_only" beside it, it ignores the command unless it comes
// from its own menu (the keyboard route), like a Tycho deaf to posted commands.
// It appends "started", "dialog opened" and "dialog closed" to "events.txt"
// beside the program, so tests see what happened to it.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr UINT KNOWN_OBJECTS_COMMAND = 32863;
constexpr UINT GENERAL_COMMAND = 40001;
constexpr int CUSTOM_ORB_CONTROL = 1136;

fs::path own_folder() {
    wchar_t self[4096];
    const DWORD n = GetModuleFileNameW(nullptr, self, 4096);
    return fs::path(std::wstring(self, n)).parent_path();
}

void note(const char* event) {
    std::ofstream(own_folder() / "events.txt", std::ios::binary | std::ios::app) << event << '\n';
}

std::wstring configured_path() {
    std::ifstream in(own_folder() / "known_objects.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

HWND dialog = nullptr;
bool menu_only = false;
ULONGLONG menu_closed_at = 0;  // GetTickCount64 when the menu was last left

LRESULT CALLBACK dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        dialog = nullptr;
        note("dialog closed");
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void open_dialog(HWND owner) {
    if (dialog != nullptr) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Titled only once its field exists, so whoever finds it by title finds the field too.
    dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, L"StandInKnownObjects", L"", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             80, 80, 480, 160, owner, nullptr, instance, nullptr);
    CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", configured_path().c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                    40, 440, 24, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(CUSTOM_ORB_CONTROL)), instance,
                    nullptr);
    SetWindowTextW(dialog, L"Known Object Database");
    ShowWindow(dialog, SW_SHOW);
    note("dialog opened");
}

LRESULT CALLBACK main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_EXITMENULOOP:
        menu_closed_at = GetTickCount64();
        return 0;
    case WM_COMMAND:
        // A menu choice arrives right after the menu loop ends.
        if (LOWORD(wparam) == KNOWN_OBJECTS_COMMAND &&
            (!menu_only || (menu_closed_at != 0 && GetTickCount64() - menu_closed_at < 1000)))
            open_dialog(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

HMENU make_menu() {
    HMENU settings = CreatePopupMenu();
    AppendMenuW(settings, MF_STRING, GENERAL_COMMAND, L"&General...");
    AppendMenuW(settings, MF_STRING, KNOWN_OBJECTS_COMMAND, L"&Known Objects...");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(settings), L"&Settings");
    return bar;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW main_class{};
    main_class.lpfnWndProc = main_proc;
    main_class.hInstance = instance;
    main_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    main_class.lpszClassName = L"StandInTycho";
    RegisterClassW(&main_class);
    WNDCLASSW dialog_class = main_class;
    dialog_class.lpfnWndProc = dialog_proc;
    dialog_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    dialog_class.lpszClassName = L"StandInKnownObjects";
    RegisterClassW(&dialog_class);

    menu_only = fs::exists(own_folder() / "menu_only");
    HWND window = CreateWindowExW(0, L"StandInTycho", L"Tycho v10 (stand-in)", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  40, 40, 640, 400, nullptr, make_menu(), instance, nullptr);
    if (window == nullptr) return 1;
    note("started");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
