/*
 * Joins the main window to the logic behind it and to a second group of windows built on demand.
 * Requests from the main window come back through the overridden methods, and those that need
 * another window reach it through windows(), which builds the group on its first call and returns
 * the same one afterwards. A capture folder set before that call is kept until then.
 */
#include "app/MainComposition.h"

#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "launcher/ShapeLibrary.h"
#include "roster/TForm4.h"
#include "roster/TForm5.h"
#include "shell/TForm2.h"

namespace zepa {

// The windows besides the main one, wired to each other; none is shown yet.
struct OtherWindows {
    OtherWindows(TForm1& Form1, const WorkOpeners& openers, MainState& state, TextFiles& text,
                 Platform& platform)
        : Form25(platform.screen, platform.feedback, &Form1), Form14(platform, &Form1),
          Form2(platform.feedback, &Form1), Form4(state, text, platform, &Form1),
          Form5(platform.feedback, &Form1) {
        Form4.setMessageWindow(&Form5);
        Form25.setRegionWindow(&Form14);
        Form25.tell = [&platform](const QString& text) { platform.dialogs.message(text); };
        Form14.capture.openDialogFolder = [&openers] { return openers.openDialogFolder(); };
    }
    TForm25 Form25;
    TForm14 Form14;
    TForm2 Form2;
    TForm4 Form4;
    TForm5 Form5;
};

// Members are built in the header's order, so copyProgress_ exists before desktop_ takes it, and
// openers_, downloads_ and desktop_ before filter_.
MainComposition::MainComposition(MainState& state, TextFiles& text, Platform& platform)
    : state_(state), text_(text), platform_(platform), Form1(state, text, platform),
      openers_(state, platform, Form1), downloads_(state, platform, Form1, text),
      desktop_(state, platform, copyProgress_),
      filter_(state, platform, Form1, Form1, openers_, downloads_, desktop_),
      sideBar_(state, text, platform, Form1, openers_) {
    // Form1 is built before its handlers because they take it by reference, so it learns of them
    // only here.
    Form1.attach({filter_, downloads_, sideBar_}, *this);
}

// Defined here, where OtherWindows is complete, as unique_ptr needs to delete it.
MainComposition::~MainComposition() = default;

OtherWindows& MainComposition::windows() {
    if (!others_) {
        others_ = std::make_unique<OtherWindows>(Form1, openers_, state_, text_, platform_);
        if (captureFolder_) others_->Form14.setSaveFolder(*captureFolder_);
    }
    return *others_;
}

TForm2* MainComposition::waitNotice() {
    return &windows().Form2;
}

void MainComposition::showChooser() {
    TForm4& Form4 = windows().Form4;
    Form4.setGeometry(Form1.geometry());
    Form4.exec();
}

void MainComposition::buildShapeLibraries(const QString& vunoFolder) {
    // A library being built keeps the pupil waiting: the window shows meanwhile.
    ShapeLibrary(platform_.files, text_, [this] {
        Form1.releaseScreen();
        Form1.processEvents();
    }).VNSHAPE(vunoFolder);
}

// An empty folder still counts as set, unlike an empty optional.
void MainComposition::setCaptureSaveFolder(const QString& folder) {
    captureFolder_ = folder;
    if (others_) others_->Form14.setSaveFolder(folder);
}

void MainComposition::showDrawingBoard() {
    windows().Form25.showOverScreen();
}

void MainComposition::firstPageLoaded() {
    // Called only to build the windows; does nothing if they exist.
    windows();
}

} // namespace zepa
