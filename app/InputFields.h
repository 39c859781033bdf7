#pragma once

#include <QValidator>

// What the setting fields hold, whichever way text reaches them (typing, pasting, a drop,
// the settings file).

// The keep list stays one line: pasted lines become a comma-separated list.
class KeepListValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The thresholds hold digits only: what is pasted keeps its digits.
class DigitsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
