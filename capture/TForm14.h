#pragma once

#include <QDialog>

namespace zepa {

// The full-screen region capture and save window.
class TForm14 : public QDialog {
    Q_OBJECT
public:
    explicit TForm14(QWidget* parent = nullptr);
    // The folder in which its save dialog starts.
    void setSaveFolder(const QString& folder) { saveFolder_ = folder; }
    const QString& saveFolder() const { return saveFolder_; }

private:
    QString saveFolder_;
};

} // namespace zepa
