/*
 * Builds the About box once, in the constructor, mapping its layout from dialog units to pixels,
 * and supplies the icon it shows.
 */
#include "ui/qt/about_dlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "casewright_version.h"
#include "ui/qt/dialog_units.h"
#include "ui/resources.h"

QIcon ApplicationIcon() {
    QIcon icon;
    // QIcon picks the stored size that fits a request, so at scale 1 the 32 by 32 pixmap needs no
    // scaling.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/casewright/casewright-%1.png").arg(size), QSize(size, size));
    return icon;
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromLatin1(ui::AboutCaption));
    // Must come before du is built: the units are derived from font(), and the dialog's size and
    // its controls' places follow from them.
    setFont(DialogFont());
    const CDialogUnits du(font());
    setFixedSize(du.Map(ui::AboutWidth, ui::AboutHeight));

    // The icon is drawn at its own size from the control's top left corner.
    Icon = new QLabel(this);
    Icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    Icon->setGeometry(du.X(ui::AboutIconRect.X), du.Y(ui::AboutIconRect.Y), 32, 32);

    Version = new QLabel(QString::fromLatin1(CASEWRIGHT_VERSION_TEXT), this);
    Version->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Version->setGeometry(du.Map(ui::AboutVersionRect));

    Ok = new QPushButton(QString::fromLatin1(ui::AboutOkText), this);
    Ok->setDefault(true);
    Ok->setGeometry(du.Map(ui::AboutOkRect));
    // Closes the box with the Accepted result.
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    Ok->setFocus();
}
