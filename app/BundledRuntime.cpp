#include "app/BundledRuntime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <array>
#include <climits>
#include <unistd.h>

namespace zepa {

void useBundledFonts() {
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) return;
    // Nothing of Qt runs yet: the program file's folder comes from the kernel, at the cost of
    // one readlink and one access.
    std::array<char, PATH_MAX> self{};
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return;
    QByteArray config(self.data(), length);
    config.truncate(config.lastIndexOf('/') + 1);
    config += "runtime/fonts/fonts.conf";
    if (access(config.constData(), R_OK) == 0) qputenv("FONTCONFIG_FILE", config);
}

QString helperNotExecutableMessage() {
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                 QStringLiteral("/QtWebEngineProcess");
    const QFileInfo info(helper);
    // access() also says no on a medium mounted "noexec", where the bit itself is set.
    if (!info.isFile() || access(QFile::encodeName(helper).constData(), X_OK) == 0) return {};
    return QStringLiteral("ページを表示する部品 %1 を実行できないため、ZEPA を起動できません。\n\n"
                          "FAT 形式の USB メモリなどにコピーすると、実行の許可が失われます。"
                          "exFAT や ext4 の媒体、または DVD にコピーし直してください。"
                          "このフォルダのままで使うときは、ZEPA のプログラムと次のファイルに"
                          "実行の許可を付けてください:\n%2")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absoluteFilePath()));
}

} // namespace zepa
