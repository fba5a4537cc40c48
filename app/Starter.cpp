// The program file a teacher double-clicks. It holds nothing of Qt and needs only the C
// library, so it runs on any PC: it loads the program proper, and when the PC lacks what that
// needs (a system library, a recent enough C library) it says so in a window, which the
// loader's own words in no terminal never did.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Beside the starter in the build, in runtime/lib of a copied folder: found through the
// starter's RUNPATH in the build, its RPATH in a copied folder.
constexpr const char* programLibrary = "libzepa-program.so";
using ProgramMain = int (*)(int, char**);

constexpr std::size_t textSize = 2048;

// The file name of a path, up to `end` (or the text's end).
void fileNameOf(const char* path, const char* end, char* name, std::size_t size) {
    const char* start = path;
    for (const char* c = path; c < end; ++c)
        if (*c == '/') start = c + 1;
    std::snprintf(name, size, "%.*s", int(end - start), start);
}

// The loader's words are "NAME: cannot open shared object file: ..." for a missing library
// and "PATH: version `GLIBC_2.38' not found (required by ...)" for one too old.
void describe(const char* error, char* text, std::size_t size) {
    const char* colon = std::strstr(error, ": ");
    char library[256] = "";
    fileNameOf(error, colon ? colon : error + std::strlen(error), library, sizeof library);
    if (const char* version = std::strstr(error, "version `")) {
        version += std::strlen("version `");
        const char* end = std::strchr(version, '\'');
        char wanted[64] = "";
        std::snprintf(wanted, sizeof wanted, "%.*s", end ? int(end - version) : 0, version);
        if (std::strncmp(wanted, "GLIBC_", 6) == 0) {
            std::snprintf(text, size,
                          "このパソコンの C ライブラリ (glibc %s) は古いため、ZEPA を起動でき"
                          "ません。\nglibc %s 以上が必要です（Debian 12、Ubuntu 24.04 か、"
                          "それより新しいもの）。",
                          gnu_get_libc_version(), wanted + 6);
        } else {
            std::snprintf(text, size,
                          "このパソコンのライブラリ %s は古いため、ZEPA を起動できません。\n"
                          "%s の版 %s が必要です。",
                          library, library, wanted);
        }
        return;
    }
    if (std::strcmp(library, programLibrary) == 0) {
        std::snprintf(text, size,
                      "ZEPA のフォルダの runtime/lib に %s がありません。\n"
                      "ZEPA のフォルダを、もう一度まるごとコピーしてください。",
                      programLibrary);
        return;
    }
    if (std::strstr(error, "cannot open shared object file") || std::strstr(error, "too short")) {
        std::snprintf(text, size,
                      "このパソコンには、ZEPA を動かすのに必要なライブラリ %s がありません。\n"
                      "パソコンの管理者に、%s を含むパッケージを入れてもらってください。",
                      library, library);
        return;
    }
    std::snprintf(text, size, "ZEPA を起動できません。\n%s", error);
}

// Runs a dialog program and waits for it; false when it is not installed.
bool shownBy(const char* const arguments[]) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execvp(arguments[0], const_cast<char* const*>(arguments));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        ;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// In the first dialog program the desktop has: GNOME's and Xfce's, KDE's, then X's own.
void show(const char* text) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
    const char* const zenity[] = {"zenity", "--error", "--title=ZEPA", "--no-markup",
                                  "--text", text,      nullptr};
    const char* const kdialog[] = {"kdialog", "--title", "ZEPA", "--error", text, nullptr};
    const char* const xmessage[] = {"xmessage", "-center", "-title", "ZEPA", text, nullptr};
    for (const char* const* dialog : {zenity, kdialog, xmessage})
        if (shownBy(dialog)) return;
}

} // namespace

int main(int argc, char* argv[]) {
    // Loaded as the loader loads a program: every library at once, each function bound when
    // first called, the symbols seen by whatever is loaded later.
    void* program = dlopen(programLibrary, RTLD_LAZY | RTLD_GLOBAL);
    auto* start = program ? reinterpret_cast<ProgramMain>(dlsym(program, "zepa_main")) : nullptr;
    if (start) return start(argc, argv);
    const char* error = dlerror();
    char text[textSize];
    describe(error ? error : programLibrary, text, sizeof text);
    std::fprintf(stderr, "zepa: %s\n(%s)\n", text, error ? error : "");
    show(text);
    return 127;
}
