#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;

// The small dialog that asks for a record Id.
class TEurovocWinFindForm : public QDialog {
    Q_OBJECT
public:
    // Shows *idTarget (0 without a target) and stores the confirmed Id there.
    TEurovocWinFindForm(QWidget* owner, int32_t* idTarget);

    // Only backspace and digits get into IdEdit; false drops the key.
    static bool IdEditKeyPress(const QKeyEvent& key);
    // Optional sign, then digits up to the first other character; 0 without digits;
    // values beyond the 32-bit range are clamped.
    static int32_t ReadId(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PronadjiClick();

    QLabel* Label1;
    QLineEdit* IdEdit;
    QPushButton* Pronadji;
    int32_t* idTarget;
};
