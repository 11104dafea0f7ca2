/*
 * Keeps a name field's text within a byte limit: a text that already fits is accepted unchanged;
 * otherwise the characters just before the cursor are cut so that the text after it survives, and
 * the result is always reported as Acceptable.
 */
#include "name_field.h"

#include "text8.h"

#include <QLineEdit>

#include <algorithm>
#include <string>

// A negative limit is raised to zero, so the cast to size_t in validate never turns it into a huge
// value.
LByteLimitValidator::LByteLimitValidator(int maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(std::max(maxBytes, 0))
{
}

QValidator::State LByteLimitValidator::validate(QString& input, int& pos) const
{
    const auto limit = std::size_t(maxBytes_);
    const std::u16string text = input.toStdU16String();
    std::size_t used = 0;
    // The text fits when its converted form is within the limit and every UTF-16 unit is reported
    // used.
    if (ToText8(text, limit, &used).size() <= limit && used == text.size())
        return Acceptable;

    // The cursor is clamped into 0..length so the substr calls below cannot throw; a pos of -3
    // becomes 0.
    const std::size_t cursor = std::clamp<std::size_t>(std::size_t(std::max(pos, 0)), 0, text.size());
    const std::u16string_view before = std::u16string_view(text).substr(0, cursor);
    const std::u16string_view after = std::u16string_view(text).substr(cursor);
    std::size_t afterUsed = 0;
    const std::size_t afterBytes = ToText8(after, limit, &afterUsed).size();
    if (afterUsed < after.size()) {
        // The text after the cursor alone is too long: keep what fits from
        // the start.
        ToText8(text, limit, &used);
        input.truncate(qsizetype(used));
        pos = int(std::min<std::size_t>(cursor, used));
        return Acceptable;
    }
    std::size_t beforeUsed = 0;
    // Only the room the tail leaves is given to the head, kept from its start: with a limit of 10
    // and a 4-byte tail, at most 6 bytes of the head remain.
    ToText8(before, limit - afterBytes, &beforeUsed);
    input = QString::fromStdU16String(std::u16string(before.substr(0, beforeUsed)) + std::u16string(after));
    // The cursor lands just after the kept head, where the cut was made.
    pos = int(beforeUsed);
    return Acceptable;
}

void SetNameByteLimit(QLineEdit* field, int maxBytes)
{
    // Far above any byte limit: the validator does the limiting.
    field->setMaxLength(32767);
    field->setValidator(new LByteLimitValidator(maxBytes, field));
}
