// The file seam on a real SMB share, through the mount a school PC would have: what ZEPA
// relies on there, checked in Samba's own folder.

#include "SambaShare.h"
#include "capture/RegionCapture.h"
#include "fakes/FakePlatform.h"
#include "platform/posix/PosixFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace zepa;
using zepa::testing::SambaShare;

namespace {

// The closing backslash lets a folder or file name follow directly. Where the bare share is
// needed, `chopped(1)` takes it off again.
const QString kWorks = QStringLiteral("\\\\school\\works\\");
const QString kMaterial = QStringLiteral("\\\\school\\material\\");

} // namespace

// One share serves the whole suite, while each test gets its own `PosixFiles` and folder. Tests
// act through `works()`, which names files as the program sees them, and check through
// `onServer()` and `serverEntries()`, which read Samba's folder directly. A result cached or
// altered by the mount therefore cannot pass for one that landed.
class ShareFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { share_ = std::make_unique<SambaShare>(); }
    // Resetting here ends the share's processes while main's `QCoreApplication` still exists; left
    // to static destruction, that would happen after it is gone.
    static void TearDownTestSuite() { share_.reset(); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a share that did not come
        // up is reported by its own reason.
        ASSERT_EQ(share_->failure(), QString());
        // The setting reads `\\school\works=<mount>;\\school\material=<read-only mount>`: one pair
        // per share, without closing backslashes.
        files_ = std::make_unique<PosixFiles>(PathMapper::fromSetting(
            share_->driveSetting(kWorks.chopped(1)) + QLatin1Char(';') + kMaterial.chopped(1) +
            QLatin1Char('=') + share_->readOnlyMounted()));
        // A folder of its own per test, made as a pupil would make it: through the mount.
        folder_ =
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(files_->createFolder(kWorks + folder_, true));
    }

    QString works(const QString& name) const { return kWorks + folder_ + QLatin1Char('\\') + name; }
    // A file that cannot be opened gives "<missing>", so it is never mistaken for an empty one.
    QByteArray onServer(const QString& name) const {
        QFile file(share_->serverFolder() + QLatin1Char('/') + folder_ + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden and system entries count too, so a leftover dot file breaks an exact comparison. The
    // order is case-sensitive: "NEW1.vnx" comes before "copy.vnx".
    QStringList serverEntries() const {
        return QDir(share_->serverFolder() + QLatin1Char('/') + folder_)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // Static because GoogleTest builds a new fixture object for each test.
    static std::unique_ptr<SambaShare> share_;
    std::unique_ptr<PosixFiles> files_;
    QString folder_;
};

std::unique_ptr<SambaShare> ShareFilesTest::share_;

TEST_F(ShareFilesTest, ClaimsTakeAFreeNameAndLeaveATakenOneWhateverItsCase) {
    Files& files = *files_;
    ASSERT_EQ(files.createNewFile(works("NEW1.vnx"), "first"), NewFile::Created);
    ASSERT_TRUE(files.writeAll(works("source.vnx"), "second"));
    // All three targets differ from "NEW1.vnx" in case alone. The refused move must also leave its
    // source in place, since the copy and move below still read it.
    EXPECT_EQ(files.createNewFile(works("new1.vnx"), "other"), NewFile::Taken);
    EXPECT_EQ(files.copyNewFile(works("source.vnx"), works("New1.vnx")), NewFile::Taken);
    EXPECT_EQ(files.moveNewFile(works("source.vnx"), works("NEW1.VNX")), NewFile::Taken);
    EXPECT_EQ(onServer("NEW1.vnx"), "first");

    EXPECT_EQ(files.copyNewFile(works("source.vnx"), works("copy.vnx")), NewFile::Created);
    EXPECT_EQ(files.moveNewFile(works("source.vnx"), works("moved.vnx")), NewFile::Created);
    EXPECT_EQ(onServer("copy.vnx"), "second");
    EXPECT_EQ(onServer("moved.vnx"), "second");
    EXPECT_EQ(serverEntries(), (QStringList{"NEW1.vnx", "copy.vnx", "moved.vnx"}))
        << "no claim or temporary is left behind";
}

TEST_F(ShareFilesTest, AReadOnlyWorkIsKeptAndItsAttributeSurvives) {
    Files& files = *files_;
    ASSERT_TRUE(files.writeAll(works("1.vnx"), "pupil's work"));
    ASSERT_TRUE(files.writeAll(works("from.vnx"), "new"));
    // The write bits are dropped through the mount, not in Samba's folder, so the attribute has to
    // travel over the share.
    ASSERT_TRUE(QFile::setPermissions(files.hostPath(works("1.vnx")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_TRUE(files.isReadOnly(works("1.vnx")));
    EXPECT_FALSE(files.writeAll(works("1.vnx"), "replaced"));
    EXPECT_FALSE(files.copyFile(works("from.vnx"), works("1.vnx"), true));
    EXPECT_FALSE(files.deleteFile(works("1.vnx")));
    EXPECT_EQ(onServer("1.vnx"), "pupil's work");

    EXPECT_TRUE(files.clearReadOnly(works("1.vnx")));
    EXPECT_FALSE(files.isReadOnly(works("1.vnx")));
    // The same write that was refused above now succeeds, which ties the refusal to the attribute.
    EXPECT_TRUE(files.writeAll(works("1.vnx"), "edited"));
    EXPECT_EQ(onServer("1.vnx"), "edited");
}

TEST_F(ShareFilesTest, WholeWritesReplaceAndListsSortIgnoringCase) {
    Files& files = *files_;
    for (const char* name : {"b.vnx", "A.vnx", "c.txt"})
        ASSERT_TRUE(files.writeAll(works(QString::fromLatin1(name)), "x"));
    // Appending instead of replacing would leave "xsecond" on the server.
    EXPECT_TRUE(files.writeAll(works("b.vnx"), "second"));
    EXPECT_EQ(onServer("b.vnx"), "second");
    EXPECT_EQ(files.listFiles(kWorks + folder_, {QStringLiteral("*.VNX")}),
              (QStringList{"A.vnx", "b.vnx"}));
    EXPECT_EQ(serverEntries(), (QStringList{"A.vnx", "b.vnx", "c.txt"}));
}

// The read-only medium test and the folder probes: a share that takes no writes answers no.
TEST_F(ShareFilesTest, FolderProbesTellAWritableShareFromAReadOnlyOne) {
    Files& files = *files_;
    QDir().mkpath(share_->readOnlyServerFolder() + QStringLiteral("/教材"));
    // Planted in the server's folder, since the share itself refuses writes.
    QFile material(share_->readOnlyServerFolder() + QStringLiteral("/教材/1.vnx"));
    ASSERT_TRUE(material.open(QIODevice::WriteOnly));
    material.write("starter");
    material.close();

    EXPECT_TRUE(files.canCreateIn(kWorks + folder_));
    // Neither level exists yet, so both have to be made.
    EXPECT_TRUE(files.createFolder(works("学年\\組"), true));
    EXPECT_TRUE(
        QDir(share_->serverFolder() + QLatin1Char('/') + folder_ + QStringLiteral("/学年/組"))
            .exists());

    EXPECT_TRUE(files.folderExists(kMaterial + QStringLiteral("教材")));
    EXPECT_EQ(files.readAll(kMaterial + QStringLiteral("教材\\1.vnx")), QByteArray("starter"));
    EXPECT_FALSE(files.canCreateIn(kMaterial + QStringLiteral("教材")));
    EXPECT_FALSE(files.createFolder(kMaterial + QStringLiteral("教材\\S"), false));
    // The name is free, so the answer must be `Failed` and not `Taken`.
    EXPECT_EQ(files.createNewFile(kMaterial + QStringLiteral("教材\\2.vnx"), "x"), NewFile::Failed);
    // Only the source is on the read-only share; reading from it is enough for a copy into the
    // writable one.
    EXPECT_EQ(files.copyNewFile(kMaterial + QStringLiteral("教材\\1.vnx"), works("1.vnx")),
              NewFile::Created);
    EXPECT_EQ(onServer("1.vnx"), "starter");
    EXPECT_EQ(QDir(share_->readOnlyServerFolder() + QStringLiteral("/教材")).entryList(QDir::Files),
              QStringList{"1.vnx"});
}

// A region saved under a new name on the share: the picture is on the server.
TEST_F(ShareFilesTest, ACaptureSavedUnderANewNameLandsOnTheServer) {
    zepa::testing::FakeClipboard clipboard;
    zepa::testing::FakeDialogs dialogs;
    zepa::testing::FakeFeedback feedback;
    RegionCapture capture(*files_, clipboard, dialogs, feedback);
    QImage grab(64, 48, QImage::Format_RGB32);
    grab.fill(Qt::darkGreen);
    // The answer has to be in place before the mouse-up, after which the test expects the file to
    // exist.
    dialogs.saveAs = works("shot.png");
    capture.begin(grab);
    capture.Image1MouseDown(QPoint(2, 2), false);
    capture.Image1MouseMove(QPoint(40, 30));
    capture.Image1MouseUp(nullptr);
    // A PNG file starts with byte 0x89 and "PNG". The hex escape ends at the P, which is no hex
    // digit.
    EXPECT_TRUE(onServer("shot.png").startsWith("\x89PNG"))
        << onServer("shot.png").left(8).toHex().toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(serverEntries(), QStringList{"shot.png"});
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Declared here so that it outlives every test and the suite's teardown, where `QProcess`
    // objects are still in use.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
