#pragma once

#include <QString>
#include <optional>

namespace quillion::utils {

struct InputError {
    QString message;
    bool operator==(const InputError &) const = default;

    static InputError required() { return {QStringLiteral("This field is required")}; }
    static InputError email() { return {QStringLiteral("Enter an e-mail address like name@example.com")}; }
};

// A text form input: its value, whether the user has changed it yet, and
// whether it must be filled in. Immutable; copyWith makes the next one.
class StringInput {
public:
    // What a non-empty value must look like.
    enum class Shape { any, email };

    explicit StringInput(QString value = {}, bool required = false, Shape shape = Shape::any)
        : m_value(std::move(value)), m_required(required), m_shape(shape) {}

    const QString &value() const { return m_value; }
    bool isPristine() const { return m_pristine; }
    bool isRequired() const { return m_required; }
    Shape shape() const { return m_shape; }

    std::optional<InputError> error() const;
    bool isValid() const { return !error().has_value(); }

    // The same input when the value is unchanged, else a changed (no longer
    // pristine) input with the same required flag.
    StringInput copyWith(const QString &value) const;

    // The error message with "This field" replaced by label; none when valid.
    std::optional<QString> formValidator(const QString &label) const;

    bool operator==(const StringInput &) const = default;

private:
    QString m_value;
    bool m_pristine = true;
    bool m_required = false;
    Shape m_shape = Shape::any;
};

// Whether text has the shape of an e-mail address: one "@" with something
// before it and a dotted domain after it, no white space.
bool looksLikeEmail(const QString &text);

} // namespace quillion::utils

namespace quillion {
using namespace utils;
}
