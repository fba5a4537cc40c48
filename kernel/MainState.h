#pragma once

#include "kernel/OutsideSites.h"

#include <QString>

namespace zepa {

enum class TextEncoding; // kernel/TextEncoding.h; a scoped enum is complete without its values

// The state the windows share. Nearly all of it is written once by the start-up sequence
// and read afterwards. Folder paths ZEPAHOZONDIR, ZEPAHOZON, KIJUNDIR, KIJUN, KIJUN2 and
// DESKTOP end with a backslash; VUNOEDIR and RULEDIR do not.
struct MainState {
    QString VUNOEDIR; ///< VUNO's folder: base folder + "VUNO"
    QString VUNOEXE;  ///< VUNO's program: base folder + "VUNO\vuno.exe"
    QString RULE;     ///< the settings file "VUNO\ZEPAの設定.txt"
    QString RULEDIR;  ///< folder of the settings and roster files (equals VUNOEDIR)
    QString KANA;     ///< VUNO's own settings "VUNO\Vuno.ini": kanji or hiragana menus
    int XX = 0;       ///< width of VUNO's window; 0 or less: not placed
    int YY = 0;       ///< height of VUNO's window; 0 or less: not placed
    QString HOME;     ///< start address used when no start page file is found
    QString OPEN1, OPEN2, OPEN3, OPEN4, OPEN5; ///< candidate start pages, relative names
    QString LOGO1;                             ///< the candidate start page found, or empty
    QString KIJUN;                             ///< the program file's folder
    QString KIJUN2;       ///< the base folder, where the material and VUNO's folder lie
    QString KIJUNDIR;     ///< folder in which the start page was found
    QString SYOKIURL;     ///< the start address: where the first-page button goes
    QString HOZON;        ///< name of the save sub-folder, also shown in messages and hints
    QString HOZONDIR;     ///< the save base as the settings file writes it
    QString DESKTOP;      ///< the user's desktop folder
    QString ZEPAHOZONDIR; ///< the save base folder
    QString GAKUNEN;      ///< chosen grade; empty when none
    QString KUMI;         ///< chosen class; empty when none
    QString SHIMEI;       ///< chosen pupil name; empty when none
    QString ZEPAHOZON;    ///< the pupil's save folder: works, downloads, captures, clip, usage log
    QString ZEPACLIP;     ///< the clip file: ZEPAHOZON + "clip.txt"
    QString CLIPURL;      ///< the clipped address; empty when none
    QString CSVDATA;      ///< the usage log's start line, ending in a carriage return
    bool DL = false;      ///< classroom mode: the program's file name begins with "_"
    bool DVD = false;     ///< read-only medium: no folder can be created where it runs
    int CFLG = 0;         ///< 1 while a click on the line-drawing button is being served
    bool RFLG = false;    ///< the last press on the works or clip button was a right-button press
    int DLFLG = 0;        ///< outcome of the last download
    int AppFLG = 0;       ///< count of repeated attempts to start VUNO

    // The encoding Vuno.ini had when it was read at start: VUNO reads its menu word only in
    // the encoding it wrote, whatever file was read since. Zero is the ANSI code page.
    TextEncoding vunoIniEncoding{};

    // Full path of the running program file, as read at start.
    QString programFile;
    // The sites that open in the system's browser, from the settings file.
    OutsideSites outsideSites = OutsideSites::defaults();
};

} // namespace zepa
