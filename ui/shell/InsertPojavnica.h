#pragma once

#include <string>

#include <QByteArray>
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The word search dialog: what to look for, word form or lemma, and whether letter case
// counts. Its text and check mark stay from one use to the next.
class TInsertPojavnicaForm : public QDialog {
    Q_OBJECT
public:
    explicit TInsertPojavnicaForm(QWidget* owner = nullptr);

    // The result of the last OK.
    std::string text; // CP1250
    int32_t kind = 1; // 1 word form, 2 lemma
    bool caseSensitive = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label1;
    QLineEdit* Edit1;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox1;
    QPushButton* Button1;
    QPushButton* Button2;

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void Button1Click();
    void Button2Click();
};
