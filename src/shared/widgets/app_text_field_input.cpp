/*
 * Keeps a text field in step with a StringInput by queueing text updates and validating the input
 * itself.
 */
#include "shared/widgets/app_text_field_input.h"

#include <QTimer>

namespace quillion::shared {

AppTextFieldInput::AppTextFieldInput(const StringInput &input, const QString &label, QWidget *parent)
    : AppTextField(label, parent), m_input(input)
{
    setText(input.value());
    // Judges m_input rather than the text passed in, so the owner must feed edits back through
    // setInput.
    setValidator([this](const QString &) -> std::optional<QString> {
        if (m_ignoreValidation)
            return std::nullopt;
        return m_input.formValidator(labelText());
    });
}

void AppTextFieldInput::setInput(const StringInput &input)
{
    m_input = input;
    // Several calls in one turn share one queued syncText, which takes the latest value.
    if (text() != input.value() && !m_syncQueued) {
        // After the current turn, so an edit in progress finishes first.
        m_syncQueued = true;
        QTimer::singleShot(0, this, &AppTextFieldInput::syncText);
    }
    revalidate();
}

void AppTextFieldInput::syncText()
{
    m_syncQueued = false;
    if (text() == m_input.value())
        return;
    setText(m_input.value());
    moveCursorToEnd();
    revalidate();
}

void AppTextFieldInput::setIgnoreValidation(bool ignore)
{
    m_ignoreValidation = ignore;
    revalidate();
}

} // namespace quillion::shared
