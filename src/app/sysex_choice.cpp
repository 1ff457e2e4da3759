#include "app/sysex_choice.h"

#include "ui/messages.h"

#include <QInputDialog>
#include <QStringList>

namespace vocalith {

SysexChoice AskingSysexChoice(QWidget* parent, const std::string& title)
{
    SysexChoice choice;
    choice.choose = [parent, title](const std::vector<SysexMessage>& messages) -> std::optional<std::size_t> {
        QStringList items;
        std::vector<std::size_t> at;
        std::size_t skipped = 0;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (messages[i].isFSeq()) {
                items << QString::number(at.size() + 1) + ". " + QString::fromStdString(DescribeSysexMessage(messages[i]));
                at.push_back(i);
            } else if (messages[i].kind != SysexMessageKind::Stray) {
                skipped += messages[i].count;
            }
        }
        QString text = QString("This file holds %1 FSeqs").arg(at.size());
        if (skipped > 0)
            text += QString(" and %1 other %2, which cannot be opened here").arg(skipped).arg(skipped == 1 ? "message" : "messages");
        text += ".\nOpen which FSeq?";
        QInputDialog dialog(parent);
        dialog.setObjectName("dlgChooseFSeq");
        dialog.setWindowTitle(QString::fromStdString(title));
        dialog.setLabelText(text);
        dialog.setComboBoxItems(items);
        dialog.setComboBoxEditable(false);
        dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const auto row = static_cast<std::size_t>(items.indexOf(dialog.textValue()));
        if (row >= at.size())
            return std::nullopt;
        return at[row];
    };
    choice.acceptDamage = [title](const std::string& warning) {
        return AppMessages().question(title, warning + "\n\nOpen it anyway?");
    };
    return choice;
}

}  // namespace vocalith
