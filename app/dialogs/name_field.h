// The byte limit of a name field. A name enters the processor as GBK bytes
// into a field of a fixed size (text8.h), so an edit for it counts bytes,
// not characters: a Chinese character takes two, ASCII one.
#pragma once

#include <QValidator>

class QLineEdit;

// Keeps an edit's text within `maxBytes` GBK bytes. What the user types,
// pastes or commits from an input method is cut at its end (the characters
// just before the cursor) until the whole text fits; a text that is set as a
// whole is cut at its end. A character is never split.
class LByteLimitValidator : public QValidator {
public:
    LByteLimitValidator(int maxBytes, QObject* parent);

    State validate(QString& input, int& pos) const override;
    int MaxBytes() const { return maxBytes_; }

private:
    int maxBytes_;
};

// Puts a byte limit on `field` (and drops its character limit, which the
// byte limit replaces).
void SetNameByteLimit(QLineEdit* field, int maxBytes);
