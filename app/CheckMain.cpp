#include "app/CheckMain.h"

#include "check/CheckCommandLine.h"
#include "check/MaterialCheck.h"
#include "check/UsageTable.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/ListedFiles.h"
#include "platform/posix/PosixDesktop.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/ProgramCommand.h"
#include "platform/posix/WindowsPrograms.h"
#include "shell/WebBrowser.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace zepa {

namespace {

// Why the shell could not start the program, as a teacher would put it.
QString programProblem(const Files& files, const QString& program) {
    const QString host = files.hostPath(program);
    if (host.isEmpty() || !QFileInfo(host).isFile()) return QStringLiteral("ファイルがありません");
    // An empty answer means the program can be started. The tests after this one only choose the
    // wording for a file that has no command.
    if (programCommand(files, host, {})) return {};
    if (isWindowsProgram(host))
        return QStringLiteral("Windows のプログラムですが、wine がありません");
    if (isNativeProgram(host)) return QStringLiteral("実行の許可 (x) がありません");
    return QStringLiteral("プログラムではありません");
}

struct CheckHost {
    CheckHost()
        : files(PathMapper::fromEnvironment()), ansi(IconvCodec::codePageFromEnvironment()),
          desktop(files) {}
    CheckReport run(const QString& hostFolder, const QString& programName) {
        // The material does not change while it is checked: each folder is listed once, which
        // on a share saves a round trip for nearly every question of a link.
        ListedFiles listed(files, PathMapper::fromEnvironment());
        MaterialCheck check(listed, ansi, [&listed](const QString& program) {
            return programProblem(listed, program);
        });
        return check.run({files.windowsPath(hostFolder), programName, desktop.desktopFolder()});
    }
    PosixFiles files;
    IconvCodec ansi;
    PosixDesktop desktop;
};

void print(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The report page is written over an earlier report only: a name typed by mistake must not
// replace a page of the material or anything else that is there.
bool isEarlierReportOrFree(const QString& path) {
    QFile file(path);
    if (!file.exists()) return true;
    // Only the first 1024 bytes are searched, so the report has to carry its marker near the top.
    // A file that exists but cannot be opened counts as foreign and is left alone.
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains(reportHtmlMarker().toUtf8());
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // write() may do no more than fill QFile's buffer; a full disk can show itself only at
    // flush(), so its answer counts too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

// The teachers' guide as the bundle holds it beside the program, rendered for a browser, else
// as written; empty when neither is there (a build tree).
QString guidePage() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const char* name : {"docs/guide-ja.html", "docs/guide-ja.md"})
        if (const QFileInfo guide(here.filePath(QString::fromLatin1(name))); guide.isFile())
            return QUrl::fromLocalFile(guide.absoluteFilePath()).toString();
    return {};
}

bool hasWord(int argc, char* argv[], const char* word) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], word) == 0) return true;
    return false;
}

// Every folder below the save base, each listed once (on a share every call is a round
// trip), with the log of those that hold one. Links are not followed: a link to a folder
// above would never end.
void gatherPupils(const QString& folder, const QStringList& levels,
                  std::vector<PupilFolder>& found) {
    constexpr qsizetype kDeepest = 8;
    PupilFolder here{levels, std::nullopt};
    QStringList below;
    for (const ListedFiles::FolderEntry& entry :
         ListedFiles::readFolder(folder).value_or(std::vector<ListedFiles::FolderEntry>{})) {
        if (entry.link) continue;
        if (entry.folder) {
            below << entry.name;
        } else if (entry.name.compare(QLatin1String("ZEPADATE.csv"), Qt::CaseInsensitive) == 0) {
            QFile log(folder + QLatin1Char('/') + entry.name);
            here.log = log.open(QIODevice::ReadOnly) ? log.read(64 * 1024) : QByteArray();
        }
    }
    if (!levels.isEmpty()) found.push_back(std::move(here));
    if (levels.size() == kDeepest) return;
    below.sort();
    for (const QString& name : below)
        gatherPupils(folder + QLatin1Char('/') + name, levels + QStringList{name}, found);
}

UsageTable usageOf(const QString& hostFolder, const AnsiCodec& ansi) {
    std::vector<PupilFolder> found;
    gatherPupils(hostFolder, {}, found);
    return usageTable(hostFolder, found, ansi);
}

// The save base of the program that `programName` in `folder` would start as in classroom
// mode, as a host path; empty when the check finds none.
QString saveBaseOf(CheckHost& host, const QString& folder, const QString& programName) {
    const QString classroom = programName.startsWith(u'_') ? programName : u'_' + programName;
    const CheckReport report = host.run(folder, classroom);
    return report.saveFolder.isEmpty() ? QString()
                                       : QDir::cleanPath(host.files.hostPath(report.saveFolder));
}

bool insideFolder(const QString& path, const QString& folder) {
    const QString file = QFileInfo(path).absoluteFilePath();
    const QString base = QFileInfo(folder).absoluteFilePath();
    return file.startsWith(base + QLatin1Char('/'));
}

// Shows a page in a window of ZEPA's browser until it is closed; 2 when it cannot be written.
int showPage(const QString& html, const QString& title) {
    // The page goes where the material is not: the temporary folder of this user.
    QTemporaryFile page(QDir::temp().filePath(QStringLiteral("zepa-report-XXXXXX.html")));
    page.setAutoRemove(true);
    if (!page.open() || page.write(html.toUtf8()) < 0 || !page.flush()) {
        print(stderr, QByteArray("zepa: cannot write the page into the temporary folder\n"));
        return 2;
    }
    WebBrowser window;
    window.setWindowTitle(title);
    window.resize(1000, 760);
    window.load(QUrl::fromLocalFile(page.fileName()));
    window.show();
    QApplication::exec();
    return 0;
}

} // namespace

bool wantsCheck(int argc, char* argv[]) {
    return hasWord(argc, argv, "--check");
}

int runCheckCommand(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const CheckArguments arguments = parseCheckArguments(QCoreApplication::arguments().mid(1));
    const auto usage = [](const QString& error) {
        print(
            stderr,
            QStringLiteral("zepa: %1\n%2\n").arg(error, QLatin1String(kCheckUsage)).toLocal8Bit());
        return 2;
    };
    if (!arguments.error.isEmpty()) return usage(arguments.error);
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = arguments.folder.isEmpty()
                               ? QFileInfo(self).absolutePath()
                               : QFileInfo(arguments.folder).absoluteFilePath();
    if (!QFileInfo(folder).isDir())
        return usage(QStringLiteral("no such folder: %1").arg(arguments.folder));

    QString programName = QFileInfo(self).fileName();
    if (isCheckProgramName(programName)) programName = programNameForCheck(programName);
    if (arguments.classroom && !programName.startsWith(u'_')) programName.prepend(u'_');

    CheckHost host;
    if (host.files.windowsPath(folder).isEmpty())
        return usage(QStringLiteral("no drive holds the folder: %1").arg(folder));
    CheckReport report;
    try {
        report = host.run(folder, programName);
    } catch (const std::exception& error) {
        print(stderr, QByteArray("zepa: the check stopped: ") + error.what() + '\n');
        return 2;
    }
    report.folder = folder;
    report.guideAddress = guidePage();
    if (!arguments.htmlFile.isEmpty() && !isEarlierReportOrFree(arguments.htmlFile))
        return usage(QStringLiteral("%1 is there already and is no report of the check: "
                                    "choose another name")
                         .arg(arguments.htmlFile));
    if (!arguments.htmlFile.isEmpty() &&
        !writeFile(arguments.htmlFile, reportHtml(report).toUtf8())) {
        print(stderr,
              QStringLiteral("zepa: cannot write %1\n").arg(arguments.htmlFile).toLocal8Bit());
        return 2;
    }
    print(stdout, arguments.json ? reportJson(report) : reportText(report).toUtf8());
    return report.exitStatus();
}

bool startedForCheck() {
    return isCheckProgramName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

int runCheckWindow() {
    const QFileInfo self(QCoreApplication::applicationFilePath());
    CheckHost host;
    CheckReport report = host.run(self.absolutePath(), programNameForCheck(self.fileName()));
    report.folder = self.absolutePath();
    report.guideAddress = guidePage();
    print(stdout, reportText(report).toUtf8());

    const int shown = showPage(reportHtml(report),
                               QStringLiteral("教材のチェック: 問題 %1 件").arg(report.problems()));
    return shown != 0 ? shown : report.exitStatus();
}

bool wantsUsage(int argc, char* argv[]) {
    return hasWord(argc, argv, "--usage");
}

int runUsageCommand(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const UsageArguments arguments = parseUsageArguments(QCoreApplication::arguments().mid(1));
    const auto usage = [](const QString& error) {
        print(
            stderr,
            QStringLiteral("zepa: %1\n%2\n").arg(error, QLatin1String(kUsageUsage)).toLocal8Bit());
        return 2;
    };
    if (!arguments.error.isEmpty()) return usage(arguments.error);
    CheckHost host;
    QString folder = QFileInfo(arguments.folder).absoluteFilePath();
    if (arguments.folder.isEmpty()) {
        const QFileInfo self(QCoreApplication::applicationFilePath());
        folder = saveBaseOf(host, self.absolutePath(), self.fileName());
        if (folder.isEmpty()) return usage(QStringLiteral("no save folder found: name one"));
    }
    if (!QFileInfo(folder).isDir()) return usage(QStringLiteral("no such folder: %1").arg(folder));
    // The table goes where the teacher says, never among the pupils' works, and over nothing
    // but an earlier table.
    for (const QString& file : {arguments.csvFile, arguments.htmlFile}) {
        if (file.isEmpty()) continue;
        if (insideFolder(file, folder))
            return usage(QStringLiteral("%1 lies in the save folders: choose a place outside %2")
                             .arg(file, folder));
        QFile earlier(file);
        if (earlier.exists() &&
            !(earlier.open(QIODevice::ReadOnly) && isUsageOutput(earlier.read(1024))))
            return usage(QStringLiteral("%1 is there already and is no usage table: "
                                        "choose another name")
                             .arg(file));
    }
    const UsageTable table = usageOf(folder, host.ansi);
    if (!arguments.csvFile.isEmpty() && !writeFile(arguments.csvFile, usageCsv(table))) {
        print(stderr,
              QStringLiteral("zepa: cannot write %1\n").arg(arguments.csvFile).toLocal8Bit());
        return 2;
    }
    if (!arguments.htmlFile.isEmpty() &&
        !writeFile(arguments.htmlFile, usageHtml(table).toUtf8())) {
        print(stderr,
              QStringLiteral("zepa: cannot write %1\n").arg(arguments.htmlFile).toLocal8Bit());
        return 2;
    }
    print(stdout, usageText(table).toUtf8());
    return 0;
}

bool startedForUsage() {
    return isUsageProgramName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

int runUsageWindow() {
    const QFileInfo self(QCoreApplication::applicationFilePath());
    CheckHost host;
    const QString folder =
        saveBaseOf(host, self.absolutePath(), programNameForUsage(self.fileName()));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        print(stderr, QByteArray("zepa: no save folder found beside the program\n"));
        return 2;
    }
    const UsageTable table = usageOf(folder, host.ansi);
    print(stdout, usageText(table).toUtf8());
    return showPage(usageHtml(table), QStringLiteral("利用の記録: %1 人").arg(table.rows.size()));
}

} // namespace zepa
