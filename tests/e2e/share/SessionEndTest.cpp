// A lesson that ends the usual way, by logout or shutdown, not by the close box: the session
// sends SIGTERM or SIGHUP, or takes the display away. The classroom usage log is left as the
// close box leaves it, in a folder on this PC and on the school's share alike. A kill leaves
// none: the twin that shows the table can fail.

#include "Harness.h"
#include "OwnProcess.h"
#include "SambaShare.h"
#include "platform/posix/IconvCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>

using namespace zepa::e2e;
using zepa::testing::SambaShare;

namespace {

const int kStartTimeout = 60000;
const QString kDrive = QStringLiteral("\\\\school\\material");

QString u(const char* text) {
    return QString::fromUtf8(text);
}

enum class Ending { Term, Hangup, DisplayLost, Kill };

struct EndCase {
    const char* name;
    Ending ending;
    bool onShare;
    bool leavesLog;
};

constexpr EndCase kEnds[] = {
    {"SigtermHere", Ending::Term, false, true},
    {"SighupHere", Ending::Hangup, false, true},
    {"DisplayLostHere", Ending::DisplayLost, false, true},
    {"SigkillHere", Ending::Kill, false, false},
    {"SigtermOnTheShare", Ending::Term, true, true},
    {"DisplayLostOnTheShare", Ending::DisplayLost, true, true},
};

class SessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, LeavesTheUsageLogAsTheCloseBoxDoes) {
    const EndCase& c = GetParam();
    std::unique_ptr<SambaShare> share;
    if (c.onShare) {
        share = std::make_unique<SambaShare>();
        ASSERT_EQ(share->failure(), QString());
    }
    Xvfb display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    Layout layout;
    HttpServer server;
    StubOpener opener;
    Screen screen{display};

    // The classroom copy, as the school lays it out; without a roster no name is asked for.
    const QString P = c.onShare ? share->mounted() + QStringLiteral("/P") : layout.host(u("P"));
    const QString windowsP = c.onShare ? kDrive + QStringLiteral("\\P") : layout.win(u("P"));
    ASSERT_TRUE(layOutClassroomCopy(P));
    // The start page tells the test that the start-up has run to its end.
    ASSERT_TRUE(
        put(P + QStringLiteral("/index.html"),
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<title>start</title></head><body><img src=\"%1\"></body></html>")
                .arg(server.url(QStringLiteral("/beacon")))
                .toUtf8()));
    const QString log = P + u("/作品/ZEPADATE.csv");

    ProgramRun run(display, layout, &opener);
    if (c.onShare) run.setDrives(kDrive + u'=' + share->mounted());
    run.start(P + QStringLiteral("/_zepa"), P);
    ASSERT_NE(screen.waitForWindow(windowsP + u("\\作品\\"), kStartTimeout), 0u)
        << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.requested(QStringLiteral("/beacon")); }, kStartTimeout))
        << "the start page did not load";
    ASSERT_FALSE(QFileInfo::exists(log));

    switch (c.ending) {
    case Ending::Term:
        signalOwn(run.pid(), SIGTERM, layout.host());
        break;
    case Ending::Hangup:
        signalOwn(run.pid(), SIGHUP, layout.host());
        break;
    case Ending::DisplayLost:
        run.allowMessage(QStringLiteral("The X11 connection broke"));
        display.stop();
        break;
    case Ending::Kill:
        signalOwn(run.pid(), SIGKILL, layout.host());
        break;
    }
    ASSERT_TRUE(run.waitForExit(30000)) << run.output().toStdString();

    if (!c.leavesLog) {
        EXPECT_FALSE(QFileInfo::exists(log)) << "a killed run has no chance to write its log";
        return;
    }
    // The bytes as they landed: on the share, in Samba's own folder.
    const QString stored =
        c.onShare ? share->serverFolder() + QStringLiteral("/P/") + u("作品/ZEPADATE.csv") : log;
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << run.output().toStdString();
    const QString text = zepa::IconvCodec("CP932").decode(file.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("ZEPA=,") + windowsP + QStringLiteral("\\_zepa"));
    EXPECT_EQ(lines[1], u("VUNOフォルダ=,") + windowsP + QStringLiteral("\\VUNO\\"));
    EXPECT_TRUE(lines[2].startsWith(u("開始時刻=,")) && lines[2].size() > 10) << text.toStdString();
    EXPECT_TRUE(lines[3].startsWith(u("終了時刻=,")) && lines[3].size() > 10) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
