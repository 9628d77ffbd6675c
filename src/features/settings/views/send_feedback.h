#pragma once

#include "features/settings/feedback_sender.h"
#include "utils/form_inputs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quillion::shared {
class AppTextFieldInput;
}
namespace quillion { using namespace shared; }

namespace quillion::features {
class SettingsContext;

// The feedback form: who is writing (first and last name, e-mail address;
// kept in the preference store), the message, and "Send". An empty message
// is not sent; the sender must be valid (a first name, an e-mail address of
// the right shape) before anything is sent. A sent message empties the
// field; a failed one stays.
class SendFeedback : public QWidget {
    Q_OBJECT
public:
    explicit SendFeedback(SettingsContext &context, QWidget *parent = nullptr);

    AppTextFieldInput *firstNameField() const { return m_firstName; }
    AppTextFieldInput *lastNameField() const { return m_lastName; }
    AppTextFieldInput *emailField() const { return m_email; }
    AppTextFieldInput *messageField() const { return m_messageField; }
    QPushButton *sendButton() const { return m_send; }
    const StringInput &message() const { return m_message; }
    FeedbackSender sender() const;
    // Whether the stored sender has been read into the fields.
    bool isSenderLoaded() const { return m_senderLoaded; }

    static QString emptyMessageText();

Q_SIGNALS:
    void senderLoaded();

private:
    void onSend();
    void senderEdited();
    static QCoro::Task<void> loadSender(QPointer<SendFeedback> self, SettingsContext *context);
    static QCoro::Task<void> send(QPointer<SendFeedback> self, SettingsContext *context, QString message);

    SettingsContext &m_context;
    StringInput m_firstNameInput{QString(), true};
    StringInput m_lastNameInput;
    StringInput m_emailInput{QString(), true, StringInput::Shape::email};
    StringInput m_message;
    AppTextFieldInput *m_firstName;
    AppTextFieldInput *m_lastName;
    AppTextFieldInput *m_email;
    AppTextFieldInput *m_messageField;
    QPushButton *m_send;
    bool m_senderLoaded = false;
    bool m_senderTouched = false;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
