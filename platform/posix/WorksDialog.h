#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace zepa {

// The dialog in which a pupil opens works or saves a picture: large items with a thumbnail for
// every picture, inside one folder and the folders below it. Nothing in it deletes, renames or
// creates anything, and nothing leads above the folder it was opened on: no path can be typed,
// and a folder or file whose real place (links followed) lies outside is not listed. Paths here
// are host paths; the dialogs seam converts them.
class WorksDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Save };

    // `root` is the folder the pupil cannot leave; `start` a folder inside it (else the root).
    // `filter` is "name|patterns|name|patterns"; `filterIndex` the entry selected, from 1.
    WorksDialog(Mode mode, const QString& title, const QString& filter, const QString& root,
                const QString& start, int filterIndex = 1, QWidget* parent = nullptr);

    // The save mode's picture of what is saved, and the name it proposes.
    void setPreview(const QImage& picture);
    void setFileName(const QString& name);

    // The folder listed now, as the file system names it with links resolved.
    const QString& folder() const { return folder_; }
    // Open: the chosen files. Save: the folder and the name as typed (no extension added).
    QStringList chosen() const { return chosen_; }
    int filterIndex() const { return filter_.currentIndex() + 1; }

    // Goes into a folder below the one listed; refused (false) for anything outside the root.
    bool enter(const QString& path);
    // Goes one folder up; refused at the root.
    bool goUp();

    // A picture of at most `box`, read with a cap on its decoded size; null when it is no
    // picture or too large to read without risk.
    static QImage thumbnail(const QString& path, QSize box);

    // The largest picture read for a thumbnail, in pixels. A baseline JPEG is decoded at an
    // eighth of its size and costs next to nothing; a progressive one keeps every coefficient
    // (about 145 MB at the JPEG cap), and a PNG or BMP is decoded whole (about 92 MB at the
    // other), once, one picture after another.
    static constexpr qint64 kMaxPixels = qint64(12) * 1000 * 1000;
    static constexpr qint64 kMaxJpegPixels = qint64(25) * 1000 * 1000;

private:
    bool insideRoot(const QString& canonical) const;
    void list();
    void loadNextThumbnail();
    void activated(QListWidgetItem* item);
    void accept() override;
    void filterChanged(int index);
    QStringList masks() const;

    Mode mode_;
    QString root_;
    QString folder_;
    QStringList filterNames_, filterPatterns_;
    QStringList chosen_;
    QLabel place_;
    QPushButton up_;
    QListWidget items_;
    QLabel preview_;
    QLineEdit name_;
    QLabel problem_;
    QComboBox filter_;
    QPushButton ok_;
    QPushButton cancel_;
    QTimer thumbnails_;
    int nextThumbnail_ = 0;
    int shownFilter_ = 0; ///< the filter whose extension the proposed name carries
};

} // namespace zepa
