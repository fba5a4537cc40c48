// A whole class clicks at the same moment into one save folder, forty pupils' processes of
// the real logic, on a local folder and on a real SMB share.

#include "SambaShare.h"
#include "fakes/ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace zepa::testing;

namespace {

constexpr int kPupils = 40;
const QString kShare = QStringLiteral("\\\\schoolserver\\works");

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether `bytes` are `expected`, said in a line instead of megabytes.
::testing::AssertionResult same(const QByteArray& bytes, const QByteArray& expected) {
    if (bytes == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << bytes.size() << " bytes beginning \"" << bytes.left(40).toStdString()
           << "\" instead of " << expected.size();
}

// A template big enough that a copy cut short, or two pupils in one file, shows.
QByteArray templateWork() {
    QByteArray work;
    for (int i = 0; i < 2000; ++i)
        work += "TO SQUARE" + QByteArray::number(i) + " REPEAT 4 [FD 100 RT 90] END\r\n";
    return work;
}

// Where a class works: the host folder the test prepares and checks, and the Windows name the
// pupils use for it.
struct Place {
    QString host;    ///< written and read by the test
    QString windows; ///< what the pupils are given
    QString server;  ///< where the bytes land: Samba's own folder on a share, else `host`
    QString drives;  ///< ZEPA_DRIVES of the pupils
};

Place localPlace(const QTemporaryDir& dir) {
    QString windows = QStringLiteral("Z:") + dir.path();
    windows.replace(u'/', u'\\');
    return {dir.path(), windows, dir.path(), QString()};
}

Place sharePlace(const SambaShare& share) {
    return {share.mounted(), kShare, share.serverFolder(), share.driveSetting(kShare)};
}

struct Report {
    QString file;
    QByteArray text;
};

// Starts every pupil with `arguments`, waits until all of them are ready, lets them go at
// once and gathers their reports.
std::vector<Report> classAtOnce(const QStringList& arguments, const QString& drives) {
    QTemporaryDir control;
    const QString start = control.filePath(QStringLiteral("start"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEPA_DRIVES"), drives);
    std::vector<std::unique_ptr<QProcess>> pupils;
    std::vector<Report> reports;
    for (int i = 0; i < kPupils; ++i) {
        reports.push_back({control.filePath(QStringLiteral("pupil%1").arg(i)), {}});
        auto pupil = std::make_unique<QProcess>();
        pupil->setProcessEnvironment(environment);
        pupil->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pupil->start(QStringLiteral(ZEPA_PUPIL),
                     arguments + QStringList{start, reports.back().file});
        pupils.push_back(std::move(pupil));
    }
    const QDeadlineTimer deadline(120000);
    for (const Report& report : reports)
        while (!QFileInfo::exists(report.file + QStringLiteral(".ready")) && !deadline.hasExpired())
            QThread::msleep(5);
    QFile(start).open(QIODevice::WriteOnly);
    for (size_t i = 0; i < pupils.size(); ++i) {
        EXPECT_TRUE(pupils[i]->waitForFinished(int(deadline.remainingTime())));
        EXPECT_EQ(pupils[i]->exitCode(), 0) << "pupil " << i;
        reports[i].text = readFile(reports[i].file);
    }
    return reports;
}

// Every pupil clicks "new work" at once: each gets a file of their own, whole, and what they
// save into it stays theirs.
void newWorkAtOnce(const Place& place) {
    const QByteArray work = templateWork();
    ASSERT_TRUE(QDir().mkpath(place.host + QStringLiteral("/作品")));
    ASSERT_TRUE(QDir().mkpath(place.host + QStringLiteral("/VUNO")));
    QFile templateFile(place.host + QStringLiteral("/VUNO/NEW.vnx"));
    ASSERT_TRUE(templateFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(templateFile.write(work), work.size());
    templateFile.close();

    const std::vector<Report> reports =
        classAtOnce({QStringLiteral("newwork"), place.windows + QStringLiteral("\\作品\\"),
                     place.windows + QStringLiteral("\\VUNO")},
                    place.drives);
    QSet<QString> names;
    for (const Report& report : reports) {
        const qsizetype tab = report.text.indexOf('\t');
        ASSERT_GT(tab, 0) << report.text.left(200).toStdString();
        const QString path = QString::fromUtf8(report.text.left(tab));
        const QString name = path.mid(path.lastIndexOf(u'\\') + 1);
        EXPECT_EQ(report.text.mid(tab + 1), work)
            << qPrintable(name) << ": VUNO opened a cut or shared file";
        EXPECT_FALSE(names.contains(name.toLower()))
            << qPrintable(name) << " was given to two pupils";
        names.insert(name.toLower());
        EXPECT_EQ(readFile(place.server + QStringLiteral("/作品/") + name),
                  QStringLiteral("work of %1").arg(path).toUtf8() + '|' + report.file.toUtf8())
            << qPrintable(name) << " does not hold its pupil's own work";
    }
    QStringList expected;
    for (int n = 1; n <= kPupils; ++n)
        expected << QStringLiteral("NEW%1.vnx").arg(n);
    expected.sort();
    EXPECT_EQ(QDir(place.server + QStringLiteral("/作品"))
                  .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              expected);
}

// Every pupil follows one web project's link at once: one whole file, and every pupil's VUNO
// opens it whole.
void fetchAtOnce(const Place& place) {
    QByteArray project = templateWork();
    while (project.size() < 3 * 1024 * 1024)
        project += project;
    ScriptedHttpServer server;
    server.answer(QStringLiteral("/material/project.vnx"),
                  ScriptedHttpServer::Answer::with(200, project));
    ASSERT_TRUE(QDir().mkpath(place.host + QStringLiteral("/作品")));

    const std::vector<Report> reports =
        classAtOnce({QStringLiteral("fetch"), server.url(QStringLiteral("/material/project.vnx")),
                     place.windows + QStringLiteral("\\作品\\project.vnx")},
                    place.drives);
    for (const Report& report : reports)
        EXPECT_TRUE(same(report.text, QByteArray("1\t") + project))
            << "what a pupil opened (DLFLG, a tab, the bytes)";
    const QString folder = place.server + QStringLiteral("/作品");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("project.vnx")});
    EXPECT_TRUE(same(readFile(folder + QStringLiteral("/project.vnx")), project));
}

// The same on a real SMB share, which must come up.
void onAShare(void (*check)(const Place&)) {
    SambaShare share;
    ASSERT_EQ(share.failure(), QString());
    check(sharePlace(share));
}

} // namespace

TEST(ClassAtOnce, EachPupilGetsANewWorkOfTheirOwnInALocalFolder) {
    QTemporaryDir dir;
    newWorkAtOnce(localPlace(dir));
}

TEST(ClassAtOnce, EachPupilGetsANewWorkOfTheirOwnOnAShare) {
    onAShare(newWorkAtOnce);
}

TEST(ClassAtOnce, OneWebProjectFetchedByAllIsOneWholeFileInALocalFolder) {
    QTemporaryDir dir;
    fetchAtOnce(localPlace(dir));
}

TEST(ClassAtOnce, OneWebProjectFetchedByAllIsOneWholeFileOnAShare) {
    onAShare(fetchAtOnce);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    clearProxyVariables();
    return RUN_ALL_TESTS();
}
