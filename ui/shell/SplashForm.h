#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QProgressBar;

// The window shown while start-up loads the lexicon and the default thesaurus. Its bar
// follows a fixed profile of how long each expected progress step usually takes.
class TSplashScreen : public QWidget {
    Q_OBJECT
public:
    // Cumulative weight of each expected step; the last one is the total.
    static constexpr std::array<int32_t, 47> startupProfile = {
        60,   120,  160,  190,  220,  240,  270,  301,  321,  351,  471,  491,
        601,  731,  1022, 1152, 1322, 1502, 1743, 2003, 2424, 3225, 3846, 3866,
        3876, 3876, 3976, 4086, 4226, 4356, 4457, 4577, 4677, 4827, 4957, 5057,
        5168, 5268, 5398, 5558, 5778, 5889, 6029, 6119, 6269, 6509, 6509};

    // Registers `step` as the start-up progress for as long as the window exists.
    explicit TSplashScreen(QWidget* owner = nullptr);
    ~TSplashScreen() override;

    void step();
    int32_t steps() const { return stepCount; }

    // The picture: the EUROVOC word mark and a notice on the source of the thesaurus.
    static QPixmap DrawPicture();

private:
    QLabel* aboutPicture;
    QProgressBar* progressBar;
    int32_t stepCount = 0;
    int32_t currentWeight = 0;
};
