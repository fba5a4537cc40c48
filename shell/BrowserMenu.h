#pragma once

class QMenu;
class QWebEngineView;

namespace zepa {

// The browser's right-click menu as a pupil sees it: the page commands of the side bar, in
// its words, and nothing else; no page source, no saving, no inspecting. Deleted once closed.
QMenu* pupilMenu(QWebEngineView& view);

} // namespace zepa
