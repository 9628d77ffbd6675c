/*
 * Runs the feedback form: it fills the sender from storage, saves it on each edit, and sends the
 * message through the controller. Each text lives in a StringInput member that is replaced and
 * handed back to its field on every change. The service holds the sender used for the post, so the
 * form passes it on after loading, after an edit and again before sending. Loading and sending are
 * detached coroutines that may outlive the form; they hold it by QPointer and test it after each
 * wait.
 */
#include "features/settings/views/send_feedback.h"
#include "features/settings/settings_context.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_service.h"
#include "shared/services/local_storage.h"
#include "shared/widgets/app_text_field_input.h"
#include "utils/event_bus.h"
#include "utils/navigation_events.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillion::features {

QString SendFeedback::emptyMessageText()
{
    return QCoreApplication::translate("SendFeedback", "Please enter a message before sending.");
}

SendFeedback::SendFeedback(SettingsContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("sendFeedback"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Creates a field from its input's starting state; the change handlers below keep the two in
    // step.
    const auto field = [this](const StringInput &input, const QString &label, const QString &name) {
        auto *f = new AppTextFieldInput(input, label, this);
        f->setObjectName(name);
        return f;
    };
    m_firstName = field(m_firstNameInput, QCoreApplication::translate("SendFeedback", "Your first name"),
                        QStringLiteral("feedbackFirstName"));
    m_lastName = field(m_lastNameInput, QCoreApplication::translate("SendFeedback", "Your last name"),
                       QStringLiteral("feedbackLastName"));
    m_email = field(m_emailInput, QCoreApplication::translate("SendFeedback", "Your e-mail"),
                    QStringLiteral("feedbackEmail"));
    m_messageField = field(m_message, QCoreApplication::translate("SendFeedback", "Have a question or comment?"),
                           QStringLiteral("feedbackMessage"));
    m_messageField->setHintText(QCoreApplication::translate("SendFeedback", "Send us a message"));
    m_messageField->setLines(5, 10);
    // The message has its own rule, told in a snack bar.
    m_messageField->setIgnoreValidation(true);

    column->addWidget(m_firstName);
    column->addWidget(m_lastName);
    column->addWidget(m_email);
    column->addWidget(m_messageField);

    m_send = new QPushButton(QCoreApplication::translate("SendFeedback", "Send"), this);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    m_send->setProperty("kind", QStringLiteral("filled"));
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setFont(AppTheme::font(TextStyle::labelLarge));
    column->addWidget(m_send);

    // copyWith() makes a new input with the typed text, which must be stored before
    // senderEdited(), since sender() reads the inputs and not the widgets.
    connect(m_firstName, &AppTextField::changed, this, [this](const QString &text) {
        m_firstNameInput = m_firstNameInput.copyWith(text);
        m_firstName->setInput(m_firstNameInput);
        senderEdited();
    });
    connect(m_lastName, &AppTextField::changed, this, [this](const QString &text) {
        m_lastNameInput = m_lastNameInput.copyWith(text);
        m_lastName->setInput(m_lastNameInput);
        senderEdited();
    });
    connect(m_email, &AppTextField::changed, this, [this](const QString &text) {
        m_emailInput = m_emailInput.copyWith(text);
        m_email->setInput(m_emailInput);
        senderEdited();
    });
    // The message is not part of the sender, so editing it neither saves anything nor marks the
    // sender as touched.
    connect(m_messageField, &AppTextField::changed, this, [this](const QString &text) {
        m_message = m_message.copyWith(text);
        m_messageField->setInput(m_message);
    });
    connect(m_send, &QPushButton::clicked, this, &SendFeedback::onSend);

    // Comes last because it writes to the fields. A QCoro task starts at once and may finish
    // before the constructor returns, so a listener for senderLoaded should check isSenderLoaded()
    // as well.
    runDetached(loadSender(QPointer<SendFeedback>(this), &m_context));
}

FeedbackSender SendFeedback::sender() const
{
    return {m_firstNameInput.value(), m_lastNameInput.value(), m_emailInput.value()};
}

// Static, so nothing after the wait depends on an implicit this. The context is used again only
// once the form is known to exist.
QCoro::Task<void> SendFeedback::loadSender(QPointer<SendFeedback> self, SettingsContext *context)
{
    QCoro::Task<FeedbackSender> reading = loadFeedbackSender(context->localStorage());
    const FeedbackSender stored = co_await std::move(reading);
    if (!self)
        co_return;
    // What the user typed meanwhile wins over the stored record.
    if (!self->m_senderTouched) {
        // Builds new inputs, so the rules from the member initialisers are given again: first name
        // and e-mail required, the latter with its shape.
        self->m_firstNameInput = StringInput(stored.firstName, true);
        self->m_lastNameInput = StringInput(stored.lastName);
        self->m_emailInput = StringInput(stored.email, true, StringInput::Shape::email);
        self->m_firstName->setInput(self->m_firstNameInput);
        self->m_lastName->setInput(self->m_lastNameInput);
        self->m_email->setInput(self->m_emailInput);
        context->settingsService().setSender(stored);
    }
    // Set even when typed text was kept, so it means that reading has ended, not that the fields
    // show the stored record.
    self->m_senderLoaded = true;
    Q_EMIT self->senderLoaded();
}

void SendFeedback::senderEdited()
{
    // Set on the first edit and never cleared; from then on a late load leaves fields and service
    // alone.
    m_senderTouched = true;
    const FeedbackSender current = sender();
    m_context.settingsService().setSender(current);
    // Each change starts its own save of the whole sender, valid or not; validation happens only
    // on sending.
    runDetached(saveFeedbackSender(m_context.localStorage(), current));
}

void SendFeedback::onSend()
{
    if (m_message.value().isEmpty()) {
        m_context.eventBus().emitNew<SnackBarEvent>(AppSnackbar::textBar(emptyMessageText()));
        return;
    }
    // Both run, so every field shows what is wrong with it.
    const bool firstNameValid = m_firstName->validate();
    const bool emailValid = m_email->validate();
    if (!firstNameValid || !emailValid)
        return;
    // The post takes the sender from the service, so it must be set before send() starts.
    m_context.settingsService().setSender(sender());
    // The text is passed by value, so edits made during sending do not alter what is sent.
    runDetached(send(QPointer<SendFeedback>(this), &m_context, m_message.value()));
}

QCoro::Task<void> SendFeedback::send(QPointer<SendFeedback> self, SettingsContext *context, QString message)
{
    // A disabled button gives its focus to the next widget, and the pane
    // scrolls to it (the licences at its foot): the form keeps the focus
    // meanwhile, and the pane its place.
    const bool hadFocus = self->m_send->hasFocus();
    // Must happen before the button is disabled, as by then the focus would already have moved on.
    if (hadFocus)
        self->setFocus(Qt::OtherFocusReason);
    // Enables the button first, since a disabled widget cannot take the focus. The focus returns
    // only if the form still has it; if the user has gone to another field meanwhile, it stays
    // there.
    const auto giveBack = [hadFocus](SendFeedback *form) {
        form->m_send->setEnabled(true);
        if (hadFocus && form->hasFocus())
            form->m_send->setFocus(Qt::OtherFocusReason);
    };
    // Also blocks a second click while a message is under way.
    self->m_send->setEnabled(false);
    try {
        QCoro::Task<void> sending = context->settingsController().sendFeedback(message);
        co_await std::move(sending);
    } catch (...) {
        // The controller has shown the message; the text stays for another try.
        if (self)
            giveBack(self);
        co_return;
    }
    if (!self)
        co_return;
    giveBack(self);
    // Reached only after success. The sender fields stay filled for the next message.
    self->m_message = StringInput();
    self->m_messageField->setInput(self->m_message);
}

} // namespace quillion::features
