#pragma once

#include "shared/widgets/app_text_field.h"
#include "utils/form_inputs.h"

namespace quillion::shared {

// An AppTextField bound to a StringInput held by its owner: the owner feeds
// each new input back through setInput (usually from changed). When the
// input's value differs from the text, the text takes the value on the next
// event-loop turn, caret at the end. The field's validator is the input's
// formValidator(label) unless validation is ignored.
class AppTextFieldInput : public AppTextField {
    Q_OBJECT
public:
    AppTextFieldInput(const StringInput &input, const QString &label, QWidget *parent = nullptr);

    const StringInput &input() const { return m_input; }
    void setInput(const StringInput &input);

    bool ignoresValidation() const { return m_ignoreValidation; }
    void setIgnoreValidation(bool ignore);

private:
    void syncText();

    StringInput m_input;
    bool m_ignoreValidation = false;
    bool m_syncQueued = false;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
