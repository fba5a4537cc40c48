#pragma once

#include <QString>

namespace zepa {

// The state the windows share. Nearly all of it is written once by the start-up sequence
// and read afterwards. Folder paths ZEPAHOZONDIR, ZEPAHOZON, KIJUNDIR, KIJUN, KIJUN2 and
// DESKTOP end with a backslash; VUNOEDIR and RULEDIR do not.
struct MainState {
    QString VUNOEDIR;
    QString VUNOEXE;
    QString RULE;
    QString RULEDIR;
    QString KANA;
    int XX = 0;
    int YY = 0;
    QString HOME;
    QString OPEN1, OPEN2, OPEN3, OPEN4, OPEN5;
    QString LOGO1;
    QString KIJUN;
    QString KIJUN2;
    QString KIJUNDIR;
    QString SYOKIURL;
    QString HOZON;
    QString HOZONDIR;
    QString DESKTOP;
    QString ZEPAHOZONDIR;
    QString GAKUNEN;
    QString KUMI;
    QString SHIMEI;
    QString ZEPAHOZON;
    QString ZEPACLIP;
    QString CLIPURL;
    QString CSVDATA;
    bool DL = false;
    bool DVD = false;
    int CFLG = 0;
    bool RFLG = false;
    int DLFLG = 0;
    int AppFLG = 0;

    // Full path of the running program file, as read at start.
    QString programFile;
};

} // namespace zepa
