#include "settings/int_spin_edit.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace vocalith {
namespace {

// Decimal with an optional sign, blanks around it allowed; "." and "," are no
// part of an integer whatever the locale.
std::optional<long long> ParseWhole(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    std::string_view v(s);
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty() || v.front() == '+')
        return std::nullopt;
    long long value = 0;
    const auto [end, err] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (err == std::errc::result_out_of_range && end == v.data() + v.size())
        return v.front() == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    if (err != std::errc() || end != v.data() + v.size())
        return std::nullopt;
    return value;
}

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
