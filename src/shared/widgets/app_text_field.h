#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace quillion::shared {

// The application's outlined text field: a label that rests inside the field
// and floats onto the border while the field has focus or text; an optional
// clear button that shows only while there is text; 1..N lines; a validator
// whose message shows below in the error colour.
//
// Signals stand for the callbacks: changed (the user edited the text),
// submitted (Return in a single-line field, or in a multi-line one whose
// input action is not newline; the focus then moves to the next field),
// cleared (the clear button emptied the text).
class AppTextField : public QWidget {
    Q_OBJECT
public:
    enum class InputAction { next, done, search, newline };
    enum class AutovalidateMode { disabled, always, onUserInteraction };
    using Validator = std::function<std::optional<QString>(const QString &text)>;

    explicit AppTextField(const QString &labelText = {}, QWidget *parent = nullptr);

    QString labelText() const { return m_label; }
    void setLabelText(const QString &text);
    QString hintText() const { return m_hint; }
    void setHintText(const QString &text);

    // maxLines 1: a single-line editor; more: a multi-line one that grows
    // from minLines up to maxLines and then scrolls.
    void setLines(int minLines, int maxLines);
    int minLines() const { return m_minLines; }
    int maxLines() const { return m_maxLines; }

    void setClearOption(bool on);
    bool hasClearOption() const { return m_clearOption; }
    bool isClearButtonShown() const;
    QToolButton *clearButton() const { return m_clear; }

    // Default: next for one line, newline for several.
    void setTextInputAction(InputAction action);
    InputAction textInputAction() const;

    void setValidator(Validator validator);
    void setAutovalidateMode(AutovalidateMode mode);
    // Runs the validator now and shows its message; true when valid.
    bool validate();
    QString errorText() const { return m_error; }

    void setTextStyle(const QFont &font);
    // A widget at the start of the field, like a search icon; owned.
    void setPrefixWidget(QWidget *widget);

    QString text() const;
    // Sets the text without emitting changed.
    void setText(const QString &text);
    void moveCursorToEnd();

    QWidget *editor() const;
    QLineEdit *lineEdit() const { return m_line; }          // null when multi-line
    QPlainTextEdit *plainTextEdit() const { return m_plain; } // null when single-line

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void changed(const QString &text);
    void submitted(const QString &text);
    void cleared();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Re-runs the validator when the mode shows its message at this point.
    void revalidate();

private:
    void buildEditor();
    void onTextChanged();
    void onUserEdit();
    void submit();
    void moveFocusToNext();
    void clearPressed();
    void updateFloat(bool animate = true);
    void relayout();
    int topInset() const;
    int editorHeight() const;
    int fieldHeight() const;
    int errorHeight() const;
    QRectF borderRect() const;

    QString m_label;
    QString m_hint;
    int m_minLines = 1;
    int m_maxLines = 1;
    bool m_clearOption = false;
    std::optional<InputAction> m_action;
    Validator m_validator;
    AutovalidateMode m_autovalidate = AutovalidateMode::onUserInteraction;
    bool m_interacted = false;
    QString m_error;
    QFont m_textFont;
    bool m_settingText = false;
    bool m_focused = false;

    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QToolButton *m_clear;
    QPointer<QWidget> m_prefix;
    QVariantAnimation m_float;
    double m_floatT = 0;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
