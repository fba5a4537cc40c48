#pragma once

#include <QString>

namespace zepa {

class Desktop {
public:
    virtual ~Desktop() = default;
    // The user's desktop folder as a Windows path, without a trailing backslash.
    virtual QString desktopFolder() const = 0;
    // Now, as the platform's date-and-time text: short date, one blank, long time.
    virtual QString nowText() const = 0;
    // The running program file's full path, as a Windows path.
    virtual QString programFile() const = 0;
};

} // namespace zepa
