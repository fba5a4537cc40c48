// Writes one file again and again with the program's own write code, two contents in turn,
// until it is killed: what the kill test needs to catch a write at any moment.
//   write_loop write PATH        the whole-file write (a capture saved over an old one)
//   write_loop clip PATH         BSAVE, as the clip and VUNO's menu word are written
//   write_loop copy A B PATH     the copy that replaces (a manifest's file into VUNO's folder)
//   write_loop tree A B INTO     the desktop export's tree copy of folder A or B into INTO
//   write_loop naive PATH        truncate and write in place: what the others must not be like
// It prints "ready" once the first round is on the disk.

#include "kernel/TextFiles.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"

#include <QFile>
#include <cstdio>

using namespace zepa;

namespace {

// Two contents of the same length that differ in every byte, large enough that a kill often
// lands inside a write.
QByteArray content(char fill) {
    return QByteArray(4 << 20, fill);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const QByteArray mode = argv[1];
    PosixFiles files{PathMapper()};
    const QString path = files.windowsPath(QFile::decodeName(argv[argc - 1]));
    const QByteArray a = content('a'), b = content('b');
    for (long round = 0;; ++round) {
        const bool even = round % 2 == 0;
        if (mode == "write") {
            files.writeAll(path, even ? a : b);
        } else if (mode == "clip") {
            IconvCodec ansi("CP932");
            TextFiles text(files, ansi);
            text.BSAVE(path, QString::fromUtf8(even ? "http://127.0.0.1/はじめのページ.html"
                                                    : "file:///Z:/教材/つぎのページ.html"));
        } else if (mode == "copy" && argc == 5) {
            files.copyFile(files.windowsPath(QFile::decodeName(argv[even ? 2 : 3])), path, true);
        } else if (mode == "tree" && argc == 5) {
            files.copyTree(files.windowsPath(QFile::decodeName(argv[even ? 2 : 3])), path, {});
        } else if (mode == "naive") {
            QFile file(QFile::decodeName(argv[2]));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(even ? a : b);
        } else {
            return 2;
        }
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
