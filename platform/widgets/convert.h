// The number conversions whose failure the windows leave to the exception
// dialog: text to a whole number and text to a decimal number, with "." as
// the decimal point.
#pragma once

#include "application.h"

#include <QString>

class LConvertError : public LException {
public:
    using LException::LException;
};

// An optional sign and one or more decimal digits, from -2147483648 to
// 2147483647. Anything else throws LConvertError with the message
// "''TEXT'' is not a valid integer value".
int LStrToInt(const QString& text);

// An optional sign, then digits with at most one "." among or after them
// (at least one digit in all). Anything else throws LConvertError with the
// message "'TEXT' is not a valid floating point value".
double LStrToFloat(const QString& text);
