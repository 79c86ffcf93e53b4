/*
 * Shows an update alert as a blocking message box and reports the choice as a position in the
 * alert's own button list. Web addresses are handed to the desktop's default browser.
 */
#include "app/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

int MessageBoxAlertPresenter::runModal(const UpdateAlert& alert)
{
    QMessageBox box;
    box.setWindowTitle(u"Quilby"_s);
    box.setIcon(QMessageBox::Information);
    // Versions and release notes come from the network: never render them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // The label exists only once informative text is set, so the lookup has to follow that call.
    if (auto* informative = box.findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        informative->setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons << box.addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (buttons.isEmpty())
        box.setStandardButtons(QMessageBox::Ok);
    else
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    // With no buttons in the alert the box shows its own OK, which is not in the list, so the
    // result is -1.
    return int(buttons.indexOf(box.clickedButton()));
}

void MessageBoxAlertPresenter::openInBrowser(const QUrl& address)
{
    QDesktopServices::openUrl(address);
}
