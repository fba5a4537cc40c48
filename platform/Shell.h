#pragma once

#include <QString>
#include <QStringList>

namespace zepa {

// The shell's "OPEN" verb: a web address, a document, a folder or a program.
class Shell {
public:
    virtual ~Shell() = default;
    // Opens `target` (a Windows path or an address) with its default handler. `parameters`
    // go to a program as its command line; `folder` is its working folder (empty: none).
    // Returns false when nothing could be started; callers that ignore the answer may.
    virtual bool open(const QString& target, const QString& parameters = {},
                      const QString& folder = {}) = 0;
    // True when open() would start `target` as a program instead of handing it to a viewer.
    virtual bool isProgram(const QString& target) const = 0;
    // Starts the program at the Windows path `program` with `arguments`, each passed on its
    // own, in `folder` (empty: none). False when nothing could be started.
    virtual bool run(const QString& program, const QStringList& arguments,
                     const QString& folder) = 0;
};

} // namespace zepa
