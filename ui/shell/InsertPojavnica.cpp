#include "ui/shell/InsertPojavnica.h"

#include "ui/platform/DisplayText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TInsertPojavnicaForm::TInsertPojavnicaForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("InsertPojavnicaForm"));
    setWindowTitle(QStringLiteral("EUROVOC Sarna :: pretraga"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(315, 206);
    move(518, 443);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Unesite objekt pretrage :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 280, 16);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 32, 283, 22);

    GroupBox1 = new QGroupBox(QStringLiteral(" Pretraga "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 64, 283, 72);

    RadioButton1 = new QRadioButton(QStringLiteral("Pojavnica"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(12, 20, 120, 20);
    RadioButton1->setChecked(true);

    RadioButton2 = new QRadioButton(QStringLiteral("Lema"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(12, 44, 120, 20);

    CheckBox1 = new QCheckBox(QStringLiteral("Razlikuj velika i mala slova"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(16, 144, 283, 20);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(136, 172, 75, 25);
    Button1->setDefault(true);
    Button1->setAutoDefault(true);

    Button2 = new QPushButton(QStringLiteral("Odustani"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(224, 172, 75, 25);
    Button2->setAutoDefault(false);

    // Clicks only: the buttons also change state when FormShow selects them.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TInsertPojavnicaForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TInsertPojavnicaForm::FormShow() {
    RadioButton1->setChecked(true);
    CheckBox1->setEnabled(true);
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

void TInsertPojavnicaForm::RadioButton1Click() {
    CheckBox1->setEnabled(true);
}

void TInsertPojavnicaForm::RadioButton2Click() {
    CheckBox1->setEnabled(false);
}

void TInsertPojavnicaForm::Button1Click() {
    text = ToCp1250(Edit1->text());
    kind = RadioButton1->isChecked() ? 1 : 2;
    // A disabled box still counts: its check mark is what the user set.
    caseSensitive = CheckBox1->isChecked();
    accept();
}

void TInsertPojavnicaForm::Button2Click() {
    reject();
}
