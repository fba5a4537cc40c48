/* A tiny Windows program for the wine test: it writes the argument it was given, in UTF-8,
   to "argument.txt" beside itself and opens a titled top-level window, after
   TINY_WINDOW_DELAY_MS milliseconds when that is set. */
#include <windows.h>
#include <shellapi.h>

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    /* Closing the window ends in WM_DESTROY; the quit message posted here is what ends the loop in
       wWinMain. */
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

static void recordArgument(void) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    /* Cuts the path after its last backslash, so "C:\VUNO\vuno.exe" keeps "C:\VUNO\" and the file
       lands beside the program whatever the working folder is. */
    while (length > 0 && path[length - 1] != L'\\')
        --length;
    lstrcpyW(path + length, L"argument.txt");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    if (arguments && count > 1) {
        char text[4096];
        /* The length -1 makes the count include the terminating null: "abc" gives 4 and 3 bytes
           are written. Text too long for the buffer gives 0, which leaves the file empty, as does
           a missing argument. */
        int bytes = WideCharToMultiByte(CP_UTF8, 0, arguments[1], -1, text, sizeof text, NULL,
                                        NULL);
        DWORD written = 0;
        if (bytes > 1) WriteFile(file, text, (DWORD)(bytes - 1), &written, NULL);
    }
    CloseHandle(file);
    LocalFree(arguments);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)previous;
    (void)commandLine;
    /* Done before the delay and the window, so whoever sees the window can already read the file. */
    recordArgument();
    WCHAR delay[16];
    if (GetEnvironmentVariableW(L"TINY_WINDOW_DELAY_MS", delay, 16) > 0) Sleep(_wtoi(delay));
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TinyVuno";
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"TinyVuno", L"VUNO win32", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, NULL, NULL, instance,
                                  NULL);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    /* Stops on 0, which is WM_QUIT, and also on -1, which reports an error. */
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
