#include "ui/browser/EurovocWinFind.h"

#include "ui/platform/DisplayText.h"
#include "util/ParseInteger.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

TEurovocWinFindForm::TEurovocWinFindForm(QWidget* owner, int32_t* target)
    : QDialog(owner), idTarget(target) {
    setObjectName(QStringLiteral("EurovocWinFindForm"));
    setWindowTitle(DisplayUtf8("Pronadji Id"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Label1 = new QLabel(DisplayUtf8("Id:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    IdEdit = new QLineEdit(this);
    IdEdit->setObjectName(QStringLiteral("IdEdit"));
    IdEdit->setText(QString::number(idTarget ? *idTarget : 0));
    // The Id shown is selected, so typing a new one replaces it.
    IdEdit->selectAll();
    IdEdit->installEventFilter(this);
    Label1->setBuddy(IdEdit);
    Pronadji = new QPushButton(DisplayUtf8("Pronadji"), this);
    Pronadji->setObjectName(QStringLiteral("Pronadji"));
    Pronadji->setDefault(true);
    connect(Pronadji, &QPushButton::clicked, this, [this] { PronadjiClick(); });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(IdEdit, 0, 1);
    grid->addWidget(Pronadji, 1, 1, Qt::AlignRight);
    // The designed size where the parts fit in it, grown only for a larger font.
    setFixedSize(minimumSizeHint().expandedTo(QSize(152, 71)));
}

bool TEurovocWinFindForm::IdEditKeyPress(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty()) {
        return true; // no character: cursor keys and the like
    }
    const QChar c = text.at(0);
    if (c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
        return true;
    }
    // Other control characters are not typed text: Enter reaches the default button, Esc
    // the dialog, Ctrl+V pastes (pasted text is not filtered).
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

int32_t TEurovocWinFindForm::ReadId(const QString& text) {
    return static_cast<int32_t>(util::ParseLeading(text.toStdString(), util::Sign::PlusMinus,
                                                   std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max())
                                    .value);
}

void TEurovocWinFindForm::PronadjiClick() {
    if (idTarget) {
        *idTarget = ReadId(IdEdit->text());
    }
    accept();
}

bool TEurovocWinFindForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == IdEdit && event->type() == QEvent::KeyPress &&
        !IdEditKeyPress(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
