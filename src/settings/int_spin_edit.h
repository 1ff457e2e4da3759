#pragma once

// An integer spin edit that lets the user type freely and brings the text
// into range when the value is set and when the control loses the focus:
// a number outside the range becomes the nearer bound, a text that is no
// number becomes the minimum.

#include <QSpinBox>

namespace vocalith {

class IntSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit IntSpinEdit(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
};

}  // namespace vocalith
