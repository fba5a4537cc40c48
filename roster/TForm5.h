#pragma once

#include "platform/Feedback.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace zepa {

// The message window: one large line and a large OK button, shown modally.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(Feedback& feedback, QWidget* parent = nullptr);

    // Sets the text and shows the window modally until OK or the close box.
    void showMessage(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel Label1;
    QPushButton BitBtn1;
    Feedback& feedback_;
};

} // namespace zepa
