#include "utils/form_inputs.h"

namespace quillion::utils {

std::optional<InputError> StringInput::error() const
{
    if (m_required && m_value.isEmpty())
        return InputError::required();
    return std::nullopt;
}

StringInput StringInput::copyWith(const QString &value) const
{
    if (value == m_value)
        return *this;
    StringInput next(value, m_required);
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

} // namespace quillion::utils
