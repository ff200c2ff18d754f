#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QFrame;
class TLinkLabel;

// "O programu": what the program is, its licence and where its data come from.
// Created once at start-up; closing it only hides it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);

    // The program's icon, 45 x 45.
    static QPixmap DrawIcon();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The designed size, as far as the screen has room for it.
    void fitScreen();
    // Opens the web address that the clicked label shows.
    void link1Click(QLabel* sender);

    QLabel* Image1;
    QLabel* Label21;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    TLinkLabel* link1;
    TLinkLabel* Label1;
    TLinkLabel* Label2;
    TLinkLabel* Label3;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QPushButton* Button1;
    QScrollArea* contentScroll;
    QSize designedSize;
};
