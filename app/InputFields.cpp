/*
 * Both validators repair the text in place and then accept it, so an edit is corrected rather than
 * refused.
 */
#include "app/InputFields.h"

#include "engine/KeepList.h"

QValidator::State KeepListValidator::validate(QString& input, int& pos) const
{
    const QString line = KeepListOneLine(input);
    if (line != input) {
        // The cursor goes after what was pasted, as far as the line can tell.
        pos = int(qBound<qsizetype>(0, pos - (input.size() - line.size()), line.size()));
        input = line;
    }
    return Acceptable;
}

QValidator::State DigitsValidator::validate(QString& input, int& pos) const
{
    QString digits;
    int newPos = 0;
    // The cursor keeps its place among the digits: "1a2b" with the cursor at 2 becomes "12" with
    // it at 1.
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c >= u'0' && c <= u'9') {
            digits += c;
            if (i < pos)
                ++newPos;
        }
    }
    if (digits != input) {
        input = digits;
        pos = newPos;
    }
    return Acceptable;
}
