#include "ui/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vocalith {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

Messages* gMessages = nullptr;

}  // namespace

void BoxMessages::information(const std::string& title, const std::string& text)
{
    QMessageBox::information(parent_, Q(title), Q(text));
}

void BoxMessages::error(const std::string& title, const std::string& text)
{
    QMessageBox::critical(parent_, Q(title), Q(text));
}

bool BoxMessages::question(const std::string& title, const std::string& text)
{
    return QMessageBox::question(parent_, Q(title), Q(text)) == QMessageBox::Yes;
}

SaveAnswer BoxMessages::askSave(const std::string& title, const std::string& text, const std::string& saveCaption)
{
    QMessageBox box(QMessageBox::Warning, Q(title), Q(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
    box.setDefaultButton(QMessageBox::Save);
    if (!saveCaption.empty())
        box.button(QMessageBox::Save)->setText(Q(saveCaption));
    const auto button = static_cast<QMessageBox::StandardButton>(box.exec());
    if (button == QMessageBox::Save)
        return SaveAnswer::Save;
    if (button == QMessageBox::Discard)
        return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

Messages& AppMessages()
{
    static BoxMessages boxes;
    return gMessages ? *gMessages : boxes;
}

void SetAppMessages(Messages* messages) { gMessages = messages; }

void ReportHandlerError(const char* text)
{
    AppMessages().error(QApplication::applicationName().toStdString(), text);
}

QPushButton* GuardedButton(QWidget* parent, const char* name, const char* caption, std::function<void()> handler)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, parent, [handler = std::move(handler)] { Guarded(handler); });
    return button;
}

}  // namespace vocalith
