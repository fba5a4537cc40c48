#pragma once

#include "platform/Platform.h"
#include "roster/ChooserFlow.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>
#include <vector>

namespace zepa {

class TForm5;

// The grade, class and name chooser: three green panels of large buttons, one at a time, each
// with a prompt bar and a confirm bar at its bottom edge.
class TForm4 : public QDialog, private ChooserPort {
    Q_OBJECT
public:
    TForm4(MainState& state, TextFiles& text, Platform& platform, QWidget* parent = nullptr);

    void setMessageWindow(TForm5* form5) { Form5 = form5; }

    const ChooserFlow& flow() const { return flow_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The controls, reached from outside by their object names.
    QFrame Panel2, Panel3, Panel4;
    QFrame Panel1, Panel6, Panel7, Panel5, Panel9, Panel8;
    QLabel Label1, Label2, Label3, Label4, Label5, Label6;
    QPushButton BitBtn64, BitBtn59, BitBtn58;
    QPushButton BitBtn65, BitBtn60, BitBtn61;
    QPushButton BitBtn66, BitBtn62, BitBtn63;

    void FormShow();
    void BitBtn3Click(int tag);
    void BitBtn9Click(int tag);
    void BitBtn18Click(int slot);
    void BitBtn58Click();
    void BitBtn59Click();
    void BitBtn64Click();
    void BitBtn60Click();
    void BitBtn61Click();
    void BitBtn65Click();
    void BitBtn62Click();
    void BitBtn63Click();
    void BitBtn66Click();

    // ChooserPort
    void showMessage(const QString& text) override;
    void closeChooser() override;

    // Runs a handler; a roster file that cannot be read stops it with the error box, and the
    // window shows the state reached either way.
    void guarded(const std::function<void()>& handler);
    void render();
    void layoutPanels();
    // Every caption and bar text at the window's scale, shrunk where it would not fit whole.
    void fitTexts();

    // A button's place and font in the design.
    struct Placed {
        QWidget* widget = nullptr;
        QRect design;
        int pixels = 0;
        bool bold = false;
    };
    // A bar's label: where it starts and the button it must end before, in the design.
    struct LabelPlace {
        QLabel* label = nullptr;
        int left = 0;
        int right = 0;
    };
    std::vector<Placed> panelPlaces_, barPlaces_;
    std::vector<LabelPlace> labelPlaces_;

    Platform& platform_;
    ChooserFlow flow_;
    TForm5* Form5 = nullptr;
    std::array<QPushButton*, kGradeSlots> gradeButtons_{};
    std::array<QPushButton*, kClassSlots> classButtons_{};
    std::array<QPushButton*, kNameSlots> nameButtons_{};
    bool inFormShow_ = false;
};

} // namespace zepa
