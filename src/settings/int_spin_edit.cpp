#include "settings/int_spin_edit.h"

#include "model/int_text.h"

#include <limits>
#include <optional>
#include <string>

namespace vocalith {
namespace {

// A number too large for any field still means "the end of the range".
std::optional<long long> ParseWhole(const QString& text) { return ReadInteger(text.toStdString(), kTypedInteger); }

}  // namespace

IntSpinEdit::IntSpinEdit(QWidget* parent) : QSpinBox(parent) {}

QValidator::State IntSpinEdit::validate(QString& input, int&) const
{
    // Anything may stand in the field while it is typed; leaving it settles it.
    const auto value = ParseWhole(input);
    if (value && *value >= minimum() && *value <= maximum())
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

void IntSpinEdit::fixup(QString& input) const { input = textFromValue(valueFromText(input)); }

int IntSpinEdit::valueFromText(const QString& text) const
{
    const auto value = ParseWhole(text);
    if (!value)
        return minimum();
    if (*value < minimum())
        return minimum();
    if (*value > maximum())
        return maximum();
    return static_cast<int>(*value);
}

QString IntSpinEdit::textFromValue(int value) const { return QString::number(value); }

}  // namespace vocalith
