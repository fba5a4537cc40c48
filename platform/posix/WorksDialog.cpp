/*
 * A file chooser that keeps a pupil inside one root folder, for opening works or naming one to
 * save. The constructor, enter() and goUp() set `folder_`, and list() rebuilds the view from it
 * and from the chosen filter. list() also starts the timer through which loadNextThumbnail()
 * replaces icons with pictures, one at a time. accept() turns the selection or the typed name into
 * `chosen_` and closes the dialog only when there is a result.
 */
#include "platform/posix/WorksDialog.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace zepa {
namespace {

// What each item carries: its path, whether it is a folder, and whether it still waits for a
// thumbnail. The last turns false once loading was tried, with or without success.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;
const QSize kIconSize(128, 96);
const QSize kPreviewSize(240, 180);

bool isPicture(const QFileInfo& info) {
    static const QStringList kinds = {QStringLiteral("bmp"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("png")};
    return kinds.contains(info.suffix().toLower());
}

// The first extension of a filter's patterns ("*.jpg;*.jpeg" gives "jpg"); empty for "*.*".
QString firstExtension(const QString& patterns) {
    const QString first = patterns.section(u';', 0, 0).trimmed();
    // Takes all that follows the first dot: "*.tar.gz" gives "tar.gz".
    const QString extension = first.section(u'.', 1);
    if (!first.startsWith(QStringLiteral("*.")) || extension.contains(u'*')) return {};
    return extension;
}

// A thumbnail on a canvas of the icon's size, so that every item of the grid lines up.
QIcon framed(const QImage& picture) {
    QPixmap canvas(kIconSize);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Fits the icon without enlarging: 400x100 becomes 128x32, while 32x32 would grow to 96x96 and
    // is cut back to 32x32.
    const QSize size = picture.size()
                           .scaled(kIconSize, Qt::KeepAspectRatio)
                           .boundedTo(picture.size().expandedTo(QSize(1, 1)));
    const QRect where(
        QPoint((kIconSize.width() - size.width()) / 2, (kIconSize.height() - size.height()) / 2),
        size);
    painter.drawImage(where, picture);
    painter.setPen(QColor(160, 160, 160));
    // The pen draws one pixel beyond the rectangle's size; unadjusted, the right and bottom lines
    // would fall outside the picture.
    painter.drawRect(where.adjusted(0, 0, -1, -1));
    return {canvas};
}

} // namespace

// A root that does not exist has an empty canonical path; insideRoot() then refuses everything,
// the list stays empty and nothing can be saved.
WorksDialog::WorksDialog(Mode mode, const QString& title, const QString& filter,
                         const QString& root, const QString& start, int filterIndex,
                         QWidget* parent)
    : QDialog(parent), mode_(mode), root_(QFileInfo(root).canonicalFilePath()) {
    setObjectName(QStringLiteral("WorksDialog"));
    setWindowTitle(title);
    // What a child reads from a step away.
    QFont large = font();
    large.setPixelSize(20);
    setFont(large);
    // No menu anywhere in the dialog: its entries would speak of deleting and renaming.
    setContextMenuPolicy(Qt::PreventContextMenu);

    const QStringList parts = filter.split(u'|');
    // Names and patterns alternate: "JPEG|*.jpg|All|*.*" makes two filters. A last name without a
    // pattern is dropped, so both lists keep the same length and share the combo box's index.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filterNames_ << parts[i];
        filterPatterns_ << parts[i + 1];
    }
    filter_.setObjectName(QStringLiteral("filter"));
    filter_.addItems(filterNames_);
    // `filterIndex` counts from 1. With three filters, 0 gives the first entry and 9 the third;
    // with none the upper bound stays 1, since std::clamp needs a range that is not reversed.
    filter_.setCurrentIndex(std::clamp(filterIndex, 1, std::max(int(filterNames_.size()), 1)) - 1);
    shownFilter_ = filter_.currentIndex();

    up_.setObjectName(QStringLiteral("up"));
    up_.setText(QStringLiteral("↑ うえへ"));
    up_.setMinimumHeight(48);
    place_.setObjectName(QStringLiteral("place"));

    items_.setObjectName(QStringLiteral("items"));
    items_.setViewMode(QListView::IconMode);
    items_.setIconSize(kIconSize);
    items_.setGridSize(QSize(kIconSize.width() + 48, kIconSize.height() + 64));
    items_.setWordWrap(true);
    items_.setTextElideMode(Qt::ElideMiddle);
    items_.setResizeMode(QListView::Adjust);
    items_.setMovement(QListView::Static);
    items_.setDragDropMode(QAbstractItemView::NoDragDrop);
    items_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_.setContextMenuPolicy(Qt::PreventContextMenu);
    items_.setSelectionMode(mode == Mode::Open ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);

    ok_.setObjectName(QStringLiteral("ok"));
    ok_.setText(mode == Mode::Open ? QStringLiteral("ひらく") : QStringLiteral("ほぞんする"));
    ok_.setDefault(true);
    cancel_.setObjectName(QStringLiteral("cancel"));
    cancel_.setText(QStringLiteral("やめる"));
    for (QPushButton* button : {&ok_, &cancel_})
        button->setMinimumSize(160, 56);

    auto* top = new QHBoxLayout;
    top->addWidget(&up_);
    top->addWidget(&place_, 1);
    auto* middle = new QHBoxLayout;
    auto* bottom = new QHBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    if (mode == Mode::Save) {
        preview_.setObjectName(QStringLiteral("preview"));
        preview_.setFixedSize(kPreviewSize);
        preview_.setAlignment(Qt::AlignCenter);
        preview_.setFrameShape(QFrame::Box);
        middle->addWidget(&preview_, 0, Qt::AlignTop);
        name_.setObjectName(QStringLiteral("name"));
        name_.setContextMenuPolicy(Qt::PreventContextMenu);
        name_.setMinimumHeight(44);
        problem_.setObjectName(QStringLiteral("problem"));
        QPalette red = problem_.palette();
        red.setColor(QPalette::WindowText, Qt::red);
        problem_.setPalette(red);
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(new QLabel(QStringLiteral("なまえ："), this));
        nameRow->addWidget(&name_, 1);
        layout->addLayout(nameRow);
        layout->addWidget(&problem_);
    } else {
        preview_.hide();
        name_.hide();
        problem_.hide();
    }
    middle->addWidget(&items_, 1);
    bottom->addWidget(&filter_);
    bottom->addStretch(1);
    bottom->addWidget(&ok_);
    bottom->addWidget(&cancel_);
    layout->addLayout(bottom);

    connect(&up_, &QPushButton::clicked, this, [this] { goUp(); });
    connect(&ok_, &QPushButton::clicked, this, &WorksDialog::accept);
    connect(&cancel_, &QPushButton::clicked, this, &WorksDialog::reject);
    connect(&items_, &QListWidget::itemActivated, this, &WorksDialog::activated);
    // Only the pupil's own click takes a picture's name: the list giving itself a current item
    // when it gets the keyboard must not replace the proposed name with an existing one.
    connect(&items_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (mode_ == Mode::Save && item && !item->data(kFolderRole).toBool())
            name_.setText(item->text());
    });
    // Connected after the filter was filled and set: a change signalled earlier would run list()
    // before `folder_` is known.
    connect(&filter_, &QComboBox::currentIndexChanged, this, &WorksDialog::filterChanged);
    // An interval of 0 fires once the waiting events are served, so thumbnails fill in between
    // clicks and repaints.
    thumbnails_.setInterval(0);
    connect(&thumbnails_, &QTimer::timeout, this, &WorksDialog::loadNextThumbnail);

    const QString wanted = QFileInfo(start).canonicalFilePath();
    folder_ = !wanted.isEmpty() && insideRoot(wanted) ? wanted : root_;
    list();
    if (mode == Mode::Save)
        name_.setFocus();
    else
        items_.setFocus();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QSize room = screen->availableSize() - QSize(40, 60);
        resize(QSize(960, 680).boundedTo(room));
    }
}

void WorksDialog::setPreview(const QImage& picture) {
    if (picture.isNull()) return;
    preview_.setPixmap(QPixmap::fromImage(
        picture.scaled(kPreviewSize - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void WorksDialog::setFileName(const QString& name) {
    name_.setText(name);
    // Selected whole, so that the first key typed replaces the proposed name.
    name_.selectAll();
}

bool WorksDialog::insideRoot(const QString& canonical) const {
    if (root_.isEmpty() || canonical.isEmpty()) return false;
    if (canonical == root_) return true;
    // The slash matters: with the root "/home/works", "/home/works2" starts with the same letters
    // but lies outside. A root of "/" already ends in one. Only text is compared, so callers must
    // pass canonical paths.
    return canonical.startsWith(root_.endsWith(u'/') ? root_ : root_ + u'/');
}

// Resolves links before the check, so a link is judged by where it leads. On false, `folder_` and
// the list stay as they were.
bool WorksDialog::enter(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!info.isDir() || !insideRoot(canonical)) return false;
    folder_ = canonical;
    list();
    return true;
}

bool WorksDialog::goUp() {
    if (folder_ == root_ || !insideRoot(folder_)) return false;
    // `folder_` is canonical and strictly below the root here, so its parent is the root or
    // another folder inside it.
    folder_ = QFileInfo(folder_).absolutePath();
    list();
    return true;
}

// An empty result means no restriction: QDir then lists files of every name. A combo box without
// entries gives the same.
QStringList WorksDialog::masks() const {
    const int index = filter_.currentIndex();
    if (index < 0 || index >= filterPatterns_.size()) return {};
    QStringList masks = filterPatterns_[index].split(u';', Qt::SkipEmptyParts);
    for (QString& mask : masks)
        mask = mask.trimmed();
    // "*.*" means every file on Windows, also one without a dot.
    if (masks.contains(QStringLiteral("*.*"))) return {};
    return masks;
}

void WorksDialog::list() {
    // Stopped before clear() deletes the items it works through; the index then starts again for
    // the new ones.
    thumbnails_.stop();
    items_.clear();
    nextThumbnail_ = 0;
    up_.setEnabled(insideRoot(folder_) && folder_ != root_);
    // With the root "/home/works", the folder "/home/works/a/b" shows as "works ＞ a ＞ b".
    QString where = QFileInfo(root_).fileName();
    if (insideRoot(folder_) && folder_ != root_)
        where += QStringLiteral(" ＞ ") +
                 QDir(root_).relativeFilePath(folder_).replace(u'/', QStringLiteral(" ＞ "));
    place_.setText(where);
    if (!insideRoot(folder_)) return;
    QDir dir(folder_);
    dir.setNameFilters(masks());
    // AllDirs exempts folders from the name filters; otherwise "*.jpg" would hide the folders and
    // the pupil could not go down into them.
    dir.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    const QFileIconProvider icons;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (const QFileInfo& entry : dir.entryInfoList()) {
        // A link that leads outside, or nowhere, is not the pupil's to open.
        const QString canonical = entry.canonicalFilePath();
        if (!insideRoot(canonical) || canonical == root_) continue;
        auto* item = new QListWidgetItem(entry.fileName(), &items_);
        item->setData(kPathRole, entry.absoluteFilePath());
        item->setData(kFolderRole, entry.isDir());
        item->setData(kPictureRole, !entry.isDir() && isPicture(entry));
        item->setIcon(entry.isDir() ? folderIcon : icons.icon(entry));
        item->setToolTip(entry.fileName());
    }
    thumbnails_.start();
}

// Runs once per timer tick. Passes over items that are no pictures and tries at most one picture
// before returning, so a folder full of them does not block the dialog until the last is read.
void WorksDialog::loadNextThumbnail() {
    while (nextThumbnail_ < items_.count()) {
        QListWidgetItem* item = items_.item(nextThumbnail_++);
        if (!item->data(kPictureRole).toBool()) continue;
        const QImage picture = thumbnail(item->data(kPathRole).toString(), kIconSize);
        if (!picture.isNull()) item->setIcon(framed(picture));
        item->setData(kPictureRole, false);
        return;
    }
    thumbnails_.stop();
}

QImage WorksDialog::thumbnail(const QString& path, QSize box) {
    QImageReader reader(path);
    // Judged by the size the reader reports before decoding; a file whose size it cannot tell gets
    // no thumbnail.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, too much for an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    const bool jpeg = reader.format() == "jpeg";
    if (pixels > (jpeg ? kMaxJpegPixels : kMaxPixels)) return {};
    // Only shrinks. A 10000x10 strip would fit 128x96 as 128x0, which expandedTo() raises to
    // 128x1.
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

void WorksDialog::activated(QListWidgetItem* item) {
    if (!item) return;
    // A folder opens unless files are chosen beside it: then they are what the pupil means.
    const QList<QListWidgetItem*> selected = items_.selectedItems();
    const bool filesChosen =
        mode_ == Mode::Open && std::any_of(selected.begin(), selected.end(), [](auto* chosen) {
            return !chosen->data(kFolderRole).toBool();
        });
    if (item->data(kFolderRole).toBool() && !filesChosen) {
        enter(item->data(kPathRole).toString());
        return;
    }
    // In Open mode accept() reads the selection, not `item`; in Save mode it reads this field.
    if (mode_ == Mode::Save) name_.setText(item->text());
    accept();
}

// Reaches QDialog::accept() only once `chosen_` is filled; every other way out leaves the dialog
// open. In Open mode chosen files win over chosen folders, a folder alone is entered (the first,
// if several), and an empty selection does nothing.
void WorksDialog::accept() {
    if (mode_ == Mode::Open) {
        QStringList files;
        QListWidgetItem* chosenFolder = nullptr;
        // Walked by row, so that the files come out in the order shown.
        for (int i = 0; i < items_.count(); ++i) {
            QListWidgetItem* item = items_.item(i);
            if (!item->isSelected()) continue;
            if (item->data(kFolderRole).toBool())
                chosenFolder = chosenFolder ? chosenFolder : item;
            else
                files << item->data(kPathRole).toString();
        }
        if (files.isEmpty()) {
            if (chosenFolder) enter(chosenFolder->data(kPathRole).toString());
            return;
        }
        chosen_ = files;
        QDialog::accept();
        return;
    }
    // Without its folder (gone, or never given) there is no place the name could mean.
    if (!insideRoot(folder_)) {
        problem_.setText(QStringLiteral("ここには保存できません。"));
        return;
    }
    const QString name = name_.text().trimmed();
    if (name.isEmpty()) {
        problem_.setText(QStringLiteral("なまえをいれてください。"));
        return;
    }
    // A name is a name in this folder, never a way into another one.
    const bool climbs = name == QStringLiteral(".") || name == QStringLiteral("..");
    // Backslash and colon are legal in names on this host, but Windows reads them as parts of a
    // path.
    const bool separated = name.contains(u'/') || name.contains(u'\\') || name.contains(u':');
    const bool control =
        std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (climbs || separated || control) {
        problem_.setText(QStringLiteral("なまえに / \\ : はつかえません。"));
        return;
    }
    chosen_ = {QDir(folder_).filePath(name)};
    QDialog::accept();
}

void WorksDialog::filterChanged(int index) {
    if (mode_ == Mode::Save && shownFilter_ >= 0 && shownFilter_ < filterPatterns_.size() &&
        index >= 0 && index < filterPatterns_.size()) {
        // The proposed name follows the kind of picture chosen.
        const QString from = firstExtension(filterPatterns_[shownFilter_]);
        const QString to = firstExtension(filterPatterns_[index]);
        QString name = name_.text();
        // From "*.jpg" to "*.png", "cat.JPG" loses its last three letters, keeps the dot and
        // becomes "cat.png". A name with another ending stays, and so does any name when either
        // filter is "*.*".
        if (!from.isEmpty() && !to.isEmpty() && name.endsWith(u'.' + from, Qt::CaseInsensitive)) {
            name.chop(from.size());
            name_.setText(name + to);
        }
    }
    // Updated after the rename, which needs the filter shown before.
    shownFilter_ = index;
    list();
}

} // namespace zepa
