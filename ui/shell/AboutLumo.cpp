/*
 * Builds the about box and fits it to the screen it appears on. The constructor makes the texts,
 * links and button, puts all but the button into a scroll area, and works out from the layout the
 * size the box would like to have. fitScreen then cuts that size to the available area and centres
 * the box, once at construction and again at each show. Clicking a link opens the address that its
 * label shows.
 */
#include "ui/shell/AboutLumo.h"

#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/LinkLabel.h"
#include "ui/platform/ScreenFit.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel* Text(QWidget* owner, const char* name, const std::string& utf8) {
    auto* label = new QLabel(DisplayUtf8(utf8), owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

TLinkLabel* Link(TAboutBox* box, const char* name, const std::string& address) {
    auto* label = new TLinkLabel(box, true);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(DisplayUtf8(address));
    QFont f = label->font();
    // Given in pixels, so the size does not follow the dpi setting as a point size would.
    f.setPixelSize(9);
    label->setFont(f);
    return label;
}

QFrame* Bevel(QWidget* owner, const char* name) {
    auto* line = new QFrame(owner);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(DisplayUtf8("O programu"));
    // These flags replace the default set, so the box gets a title bar, system menu and close
    // button but no buttons to minimise or maximise it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(45, 45);
    Image1->setPixmap(DrawIcon());

    Label21 = Text(this, "Label21", "Telar - Lumo " LUMO_VERSION);
    // Undoes the wrapping that Text() turns on, so the title stays on one line and the layout has
    // to be at least that wide.
    Label21->setWordWrap(false);
    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(13);
    title.setBold(true);
    Label21->setFont(title);
    Label4 = Text(this, "Label4",
                  "Poluautomatsko indeksiranje dokumenata deskriptorima pojmovnika EUROVOC.");
    Label5 = Text(this, "Label5",
                  "Modul projekta Telar: preglednik pojmovnika i prikaz dokumenta s "
                  "morfološkom analizom riječi.");
    Label6 = Text(this, "Label6", "Prosinac 2004.");

    auto* licence = Text(this, "LicenceLabel",
                         "Lumo je slobodan program; smijete ga dijeliti i mijenjati pod uvjetima "
                         "licence GNU General Public License, verzija 3. Primjeri pojmovnika i "
                         "dokumenata napisani su za Lumo i dijele njegovu licencu.");
    Label3 = Link(this, "Label3", "https://www.gnu.org/licenses/gpl-3.0.html");

    auto* eurovoc = Text(this, "EurovocCredit",
                         "Pojmovnik: EUROVOC, višejezični pojmovnik Europske unije. "
                         "© Europska unija; izdavač je Ured za publikacije Europske unije.");
    link1 = Link(this, "link1", "https://op.europa.eu/en/web/eu-vocabularies");
    auto* lexicon = Text(this, "LexiconCredit",
                         "Morfološki leksikon: izgrađen iz Debianova paketa apertium-hbs-eng, "
                         "jezičnih podataka projekta Apertium; licenca GNU GPL, verzija 3.");
    Label1 = Link(this, "Label1", "https://github.com/apertium/apertium-hbs");
    Label2 = Link(this, "Label2", "https://www.apertium.org");
    // One handler serves the four links; the lambda captures the label, from whose text link1Click
    // takes the address.
    for (TLinkLabel* link : {Label3, link1, Label1, Label2}) {
        connect(link, &TLinkLabel::clicked, this, [this, link] { link1Click(link); });
    }

    Bevel1 = Bevel(this, "Bevel1");
    Bevel2 = Bevel(this, "Bevel2");
    Button1 = new QPushButton(DisplayUtf8("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter presses the default button and so closes the box.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    // The texts scroll where the screen is lower than the box (a large-scale display); the
    // button stays in view below them.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(Image1, 0, Qt::AlignTop);
    auto* headText = new QVBoxLayout;
    headText->setSpacing(4);
    headText->addWidget(Label21);
    headText->addWidget(Label4);
    headText->addWidget(Label5);
    headText->addWidget(Label6);
    head->addLayout(headText, 1);
    // The labels were made as children of the box; adding their layout to the content's moves them
    // under the content widget, so that they scroll with it.
    column->addLayout(head);
    column->addSpacing(6);
    column->addWidget(Bevel1);
    column->addSpacing(4);
    column->addWidget(eurovoc);
    column->addWidget(link1);
    column->addSpacing(8);
    column->addWidget(lexicon);
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addSpacing(4);
    column->addWidget(Bevel2);
    column->addSpacing(4);
    column->addWidget(licence);
    column->addWidget(Label3);
    column->addStretch(1);
    contentScroll = new QScrollArea(this);
    contentScroll->setObjectName(QStringLiteral("aboutScroll"));
    contentScroll->setFrameShape(QFrame::NoFrame);
    contentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the scroll area, so the wrapped texts break anew instead of
    // needing the horizontal bar that is switched off above.
    contentScroll->setWidgetResizable(true);
    // The scroll area takes ownership of the content, which was made without a parent.
    contentScroll->setWidget(content);
    contentScroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which switches the content's background filling on.
    content->setAutoFillBackground(false);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 12);
    box->setSpacing(6);
    box->addWidget(contentScroll, 1);
    box->addWidget(Button1, 0, Qt::AlignHCenter);
    // The box's own size, grown where a larger font needs more room for the texts.
    const int width = std::max(429, column->sizeHint().width());
    // The height of wrapped labels depends on the width they get, so it is asked for at the chosen
    // width; the plain size hint may assume another.
    const int texts =
        column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
    // Beside the texts come the spacing of 6 and the bottom margin of 12 set on the outer layout.
    // Texts of 440 and a button of 24 give 482, which exceeds the minimum of 474 and is taken.
    designedSize = QSize(width, std::max(474, texts + 6 + Button1->sizeHint().height() + 12));
    fitScreen();
}

void TAboutBox::fitScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        // With no screen to measure against, the box takes its designed size and is not moved.
        setFixedSize(designedSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize frame = WindowFrame(*this);
    // Starts from designedSize and not from the present size, so a box once cut down for a small
    // screen grows back on a larger one. What no longer fits is reached by scrolling.
    setFixedSize(designedSize.boundedTo(available.size() - frame));
    // Centred frame and all; move() places the frame's corner.
    move(available.center() - QRect(QPoint(0, 0), size() + frame).center());
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Done again because the screen, its available area or the known frame size may have changed
    // since the constructor ran.
    fitScreen();
    QDialog::showEvent(event);
}

void TAboutBox::link1Click(QLabel* sender) {
    // The result is not examined: a desktop without a browser simply opens nothing.
    QDesktopServices::openUrl(QUrl(sender ? sender->text() : QString()));
}

QPixmap TAboutBox::DrawIcon() {
    // The program's icon as the windows carry it, at the pixels of the densest screen.
    return ApplicationIcon().pixmap(QSize(45, 45), qGuiApp->devicePixelRatio());
}
