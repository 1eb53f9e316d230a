// The About box.
#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* IconLabel() const { return Icon; }
    QLabel* VersionLabel() const { return Version; }
    QPushButton* OkButton() const { return Ok; }

private:
    // The dialog is the parent of all three and deletes them, so pointers taken through the
    // accessors must not outlive it.
    QLabel* Icon = nullptr;
    QLabel* Version = nullptr;
    QPushButton* Ok = nullptr;
};

// The application's icon (resource 128).
QIcon ApplicationIcon();
