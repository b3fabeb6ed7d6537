// A plain stand-in for the web viewer: a small dialog that names the server and closes on
// its button, so the control can be tried end to end until the viewer itself is linked in.
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "webcontrol/viewer/viewer_entry.h"

namespace okarin {

int RunViewer(const std::string& serverAddress) {
    QDialog dialog;
    dialog.setObjectName("OkarinViewer");
    dialog.setWindowTitle("Okarin");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QString("Server: %1").arg(QString::fromStdString(serverAddress)), &dialog);
    label->setObjectName("ServerAddress");
    // Plain text: the address must never be taken for markup.
    label->setTextFormat(Qt::PlainText);
    auto* close = new QPushButton("Close", &dialog);
    close->setObjectName("Close");
    layout->addWidget(label);
    layout->addWidget(close);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(320, 120);
    return dialog.exec();
}

}  // namespace okarin
