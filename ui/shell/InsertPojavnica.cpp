/*
 * Modal dialog that collects a search text, a choice between two kinds and a case flag. The
 * constructor builds the widgets, lays them out and connects the buttons. Each showing runs
 * FormShow, which resets the kind but keeps the text and the check mark. OK copies the widgets
 * into the public result fields before it accepts; Odustani only rejects, so those fields then
 * still hold the values of the last OK.
 */
#include "ui/shell/InsertPojavnica.h"

#include "ui/platform/DisplayText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TInsertPojavnicaForm::TInsertPojavnicaForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("InsertPojavnicaForm"));
    setWindowTitle(QStringLiteral("EUROVOC Sarna :: pretraga"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(518, 443);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Unesite objekt pretrage :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));

    GroupBox1 = new QGroupBox(QStringLiteral(" Pretraga "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    // Both radio buttons are children of GroupBox1, and this shared parent is what makes them
    // exclude each other.
    RadioButton1 = new QRadioButton(QStringLiteral("Pojavnica"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);

    RadioButton2 = new QRadioButton(QStringLiteral("Lema"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));

    CheckBox1 = new QCheckBox(QStringLiteral("Razlikuj velika i mala slova"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);

    Button2 = new QPushButton(QStringLiteral("Odustani"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, this button does not become the default on getting the focus, so
    // Enter in the edit field still means OK.
    Button2->setAutoDefault(false);

    // Laid out, so that a larger font grows the dialog instead of clipping its texts.
    auto* choices = new QVBoxLayout(GroupBox1);
    choices->setContentsMargins(12, 4, 12, 6);
    choices->addWidget(RadioButton1);
    choices->addWidget(RadioButton2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    buttons->addStretch(1);
    for (QPushButton* button : {Button1, Button2}) {
        button->setMinimumWidth(75);
        buttons->addWidget(button);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 9);
    column->setSpacing(4);
    column->addWidget(Label1);
    column->addWidget(Edit1);
    column->addSpacing(6);
    column->addWidget(GroupBox1);
    column->addWidget(CheckBox1);
    column->addSpacing(4);
    column->addLayout(buttons);
    // Computed after the layout is filled, since the hint comes from its contents. The larger
    // value wins in each direction: a hint of 340 by 190 gives 340 by 206.
    setFixedSize(sizeHint().expandedTo(QSize(315, 206)));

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
    // setChecked emits no clicked signal, so RadioButton1Click does not run. Without this line the
    // box would stay disabled after a showing that ended on RadioButton2.
    CheckBox1->setEnabled(true);
    Edit1->setFocus(Qt::OtherFocusReason);
    // The text of the last use is still there; selected, it is replaced by the first key typed.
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
