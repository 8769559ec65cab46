#pragma once
// The widgets of the welcome page; the main window wires them to its commands.

#include "shell/page_table.h"

#include <array>

class QLabel;
class QToolButton;
class QPushButton;
class QWidget;

namespace qv::app {

struct WelcomeWidgets {
    QWidget* page = nullptr;
    std::array<QToolButton*, 7> steps{};  // 1..6
    std::array<QToolButton*, 7> clears{};  // 1..4 and 6
    QLabel* lblNotScheduled = nullptr;
    std::array<QToolButton*, shell::kToolCount> tools{};
    QLabel* lblDataFile = nullptr;
    QPushButton* btnReData = nullptr;
    QPushButton* btnBackData = nullptr;
    QPushButton* btnOpenDataFile = nullptr;
    QLabel* lblUser = nullptr;
};

// Status texts are attached as the property "qvStatus".
WelcomeWidgets buildWelcomePage(QWidget* parent);

}  // namespace qv::app
