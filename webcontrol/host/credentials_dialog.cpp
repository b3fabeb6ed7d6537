/*
 * Builds a new modal name-and-password dialog on each call and returns the typed pair, or nothing
 * when the user cancels or closes it.
 */
#include "webcontrol/host/credentials_dialog.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace okarin {

std::optional<Credentials> AskForCredentials(const std::string& server, bool again) {
    QDialog dialog;
    dialog.setObjectName("Credentials");
    dialog.setWindowTitle("Okarin Host");
    // Every widget is parented to the dialog, so all are freed when it goes out of scope.
    auto* form = new QFormLayout(&dialog);
    auto* text = new QLabel(&dialog);
    // The label uses plain text, so a server name is never read as markup. When `again` is set,
    // the refusal sentence comes first.
    text->setTextFormat(Qt::PlainText);
    text->setText(QString::fromStdString((again ? "The name or password was not accepted. " : "") +
                                         std::string("The server ") + server + " asks for a name and password."));
    text->setWordWrap(true);
    form->addRow(text);
    auto* user = new QLineEdit(&dialog);
    user->setObjectName("User");
    auto* password = new QLineEdit(&dialog);
    password->setObjectName("Password");
    password->setEchoMode(QLineEdit::Password);
    form->addRow("Name:", user);
    form->addRow("Password:", password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    Credentials c{user->text().toStdString(), password->text().toStdString()};
    // The field is emptied once it has been copied; the returned Credentials still hold the
    // password.
    password->clear();
    return c;
}

}  // namespace okarin
