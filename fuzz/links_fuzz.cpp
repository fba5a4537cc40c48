// The material's link grammar for any text the browser can report: the split never invents
// text, and whatever a link names as a list folder or an entry stays inside the save folder.
#include "FuzzSupport.h"
#include "navigation/LinkForms.h"
#include "navigation/LinkGrammar.h"
#include "platform/PathMapper.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const QString kSave = QStringLiteral("Z:\\save\\");

// An empty host path means the name maps onto nothing, which is allowed. The slash after "save"
// matters: without it a sibling such as "/save2" would pass as inside.
bool inside(const zepa::PathMapper& mapper, const QString& root, const QString& relative) {
    const QString host = mapper.toHost(kSave + relative);
    return host.isEmpty() || host.startsWith(root + QStringLiteral("/save/"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString root = zepa::fuzz::Scratch::instance().path();
    static const zepa::PathMapper mapper({{QLatin1Char('Z'), root}});
    FuzzedDataProvider input(data, size);
    const QString link = QString::fromUtf8(input.ConsumeRemainingBytesAsString());

    const zepa::LinkParts parts = zepa::splitLink(link);
    // A trap ends the run, so the fuzzer keeps the input as a failure. The target must be an
    // unchanged beginning of the link.
    if (!link.startsWith(parts.target)) __builtin_trap();
    if (parts.target.contains(QLatin1String("###"))) __builtin_trap();
    if (!parts.hasFolder && parts.target.contains(QLatin1String("&&&"))) __builtin_trap();

    const bool folderSafe = zepa::isSafeListFolder(parts.folder);
    // A folder that is refused counts as none, so the entries below are then tested directly under
    // the save folder.
    const QString folder =
        parts.hasFolder && folderSafe ? zepa::CutNN2(parts.folder) + QLatin1Char('\\') : QString();
    if (!folder.isEmpty() && !inside(mapper, root, folder)) __builtin_trap();
    for (const zepa::ListEntry& entry : zepa::fetchableEntries(parts.entries)) {
        const QString name = zepa::CutNN2(entry.name);
        // Entries marked atTop skip the list's folder and are joined to the save folder itself.
        if (!inside(mapper, root, (entry.atTop ? QString() : folder) + name)) __builtin_trap();
    }

    const QString& target = parts.target;
    // Only a local target goes through CutNN; the extension and the last segment must both be
    // endings of the result, or the helpers made up text.
    const QString converted = zepa::link::isLocal(target) ? zepa::CutNN(target) : target;
    const QString extension = zepa::link::extension(converted);
    if (!converted.endsWith(extension)) __builtin_trap();
    const QString segment = zepa::link::lastSegment(converted);
    if (!converted.endsWith(segment)) __builtin_trap();
    (void)zepa::link::sourceFolder(target);
    return 0;
}
