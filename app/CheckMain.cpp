/*
 * Checks a folder of teaching material and delivers the report, either from the command line as
 * text, JSON and optionally an HTML page, or from a renamed copy of the program as a page in a
 * browser window. Both ways build a CheckHost, which gives MaterialCheck the file access, code
 * page and desktop folder it works with, and both set report.folder themselves before the report
 * is formatted. The command-line way creates its own QCoreApplication, while the window way relies
 * on an application that already exists. Each returns the report's exit status once the report is
 * out.
 */
#include "app/CheckMain.h"

#include "check/CheckCommandLine.h"
#include "check/MaterialCheck.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixDesktop.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/ProgramCommand.h"
#include "platform/posix/WindowsPrograms.h"
#include "shell/WebBrowser.h"

#include <QApplication>
#include <QDir>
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
        MaterialCheck check(
            files, ansi, [this](const QString& program) { return programProblem(files, program); });
        return check.run({files.windowsPath(hostFolder), programName, desktop.desktopFolder()});
    }
    // desktop is built from files, and members are initialised in the order they stand here, so
    // files must stay above it.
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

} // namespace

bool wantsCheck(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--check") == 0) return true;
    return false;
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
    // The underscore is added once at most: "zepa" becomes "_zepa", and "_zepa" stays as it is.
    if (arguments.classroom && !programName.startsWith(u'_')) programName.prepend(u'_');

    CheckHost host;
    // The check receives its folder as a Windows path, so a folder outside the mapped drives has
    // to be turned away before the run.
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
    if (!arguments.htmlFile.isEmpty() && !isEarlierReportOrFree(arguments.htmlFile))
        return usage(QStringLiteral("%1 is there already and is no report of the check: "
                                    "choose another name")
                         .arg(arguments.htmlFile));
    // The page is written before anything goes to standard output, so a failed write ends with 2
    // and prints no report.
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
    print(stdout, reportText(report).toUtf8());

    // The page goes where the material is not: the temporary folder of this user.
    QTemporaryFile page(QDir::temp().filePath(QStringLiteral("zepa-check-XXXXXX.html")));
    // The file vanishes with this object. It is declared before the window and lives until exec()
    // has returned, so the page stays on disk while the browser may read it.
    page.setAutoRemove(true);
    if (!page.open() || page.write(reportHtml(report).toUtf8()) < 0 || !page.flush()) {
        print(stderr, QByteArray("zepa: cannot write the report into the temporary folder\n"));
        return 2;
    }
    WebBrowser window;
    window.setWindowTitle(QStringLiteral("教材のチェック: 問題 %1 件").arg(report.problems()));
    window.resize(1000, 760);
    window.load(QUrl::fromLocalFile(page.fileName()));
    window.show();
    QApplication::exec();
    return report.exitStatus();
}

} // namespace zepa
