/*
 * Checks text inputs and derives changed copies of them; the emptiness check comes before the
 * shape check.
 */
#include "utils/form_inputs.h"

#include <QRegularExpression>

namespace quillion::utils {

std::optional<InputError> StringInput::error() const
{
    if (m_required && m_value.isEmpty())
        return InputError::required();
    // An optional address may stay empty; the shape counts only once there is text.
    if (m_shape == Shape::email && !m_value.isEmpty() && !looksLikeEmail(m_value))
        return InputError::email();
    return std::nullopt;
}

StringInput StringInput::copyWith(const QString &value) const
{
    if (value == m_value)
        return *this;
    StringInput next(value, m_required, m_shape);
    next.m_pristine = false;
    return next;
}

std::optional<QString> StringInput::formValidator(const QString &label) const
{
    const std::optional<InputError> e = error();
    if (!e)
        return std::nullopt;
    QString message = e->message;
    return message.replace(QStringLiteral("This field"), label);
}

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^\\s@]+@[^\\s@.]+(\\.[^\\s@.]+)+$"));
    return shape.match(text).hasMatch();
}

} // namespace quillion::utils
