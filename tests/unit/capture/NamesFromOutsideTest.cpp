// The name a pupil types into the capture's save dialog, onto real files: the picture lands in
// the folder the dialog shows, or is not saved.
#include "capture/RegionCapture.h"
#include "fakes/FakePlatform.h"
#include "fakes/TraversalCorpus.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

TEST(NamesFromOutside, ACaptureNameStaysInTheFolderTheDialogShows) {
    expectEveryNameStaysInside(
        QStringLiteral("works"), [](TraversalSandbox&, const QString&) {},
        [](TraversalSandbox& sandbox, const QString& name) {
            // On this host the dialog takes "/" and ".." as steps into another folder, which is
            // the pupil's choice; every other character is part of the one name.
            if (name.contains(u'/') || name == QLatin1String("..")) return;
            TestPlatform fakes;
            RegionCapture capture{sandbox.files(), fakes.clipboard, fakes.dialogs, fakes.feedback};
            QImage grab(64, 48, QImage::Format_RGB32);
            grab.fill(Qt::darkGreen);
            capture.begin(grab);
            capture.saveFolder = sandbox.root() + u'\\';
            // What the dialog hands back: the host file it chose, in its Windows form (none when
            // the name cannot be written as a Windows name).
            fakes.dialogs.saveAs = sandbox.files().windowsPath(sandbox.rootHost() + u'/' + name);
            capture.Image1MouseDown(QPoint(2, 2), false);
            capture.Image1MouseMove(QPoint(30, 20));
            capture.Image1MouseUp(nullptr);
        });
}
