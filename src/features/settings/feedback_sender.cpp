/*
 * Turns a feedback sender into the JSON record kept in storage and back, and into the fields of
 * the contact request. Loading always yields a sender, since a missing or unreadable record ends
 * as an empty one.
 */
#include "features/settings/feedback_sender.h"
#include "shared/services/local_storage.h"
#include "utils/logger.h"

namespace quillion::features {

QJsonObject FeedbackSender::toJson() const
{
    return {{QStringLiteral("firstName"), firstName}, {QStringLiteral("lastName"), lastName}, {QStringLiteral("email"), email}};
}

FeedbackSender FeedbackSender::fromJson(const QJsonObject &json)
{
    // A key that is absent or holds no string becomes an empty field, so older or partial records
    // still load.
    return {json.value(QStringLiteral("firstName")).toString(), json.value(QStringLiteral("lastName")).toString(),
            json.value(QStringLiteral("email")).toString()};
}

QVariantMap feedbackBody(const FeedbackSender &sender, const QString &message)
{
    const QString name = sender.fullName();
    // With the first name "Ann" and no last name, r_name is "Ann " with its trailing blank, and
    // the subject is "Feedback from Ann ".
    return {{QStringLiteral("r_name"), name},
            {QStringLiteral("r_from"), sender.email},
            {QStringLiteral("r_subject"), QStringLiteral("Feedback from ") + name},
            {QStringLiteral("r_body"), message}};
}

QCoro::Task<FeedbackSender> loadFeedbackSender(LocalStorage &storage)
{
    try {
        QCoro::Task<QVariant> reading = storage.get(LocalStorageKeys::feedbackSender, std::nullopt,
                                                    [](const QJsonObject &json) { return QVariant(json); });
        const QVariant stored = co_await std::move(reading);
        // Another type means there is no usable record; control then falls through to the empty
        // sender.
        if (stored.typeId() == QMetaType::QJsonObject)
            co_return FeedbackSender::fromJson(stored.toJsonObject());
    } catch (...) {
        // A damaged record: the form starts empty and the next edit replaces it.
        logWarning(QStringLiteral("The stored feedback sender could not be read"));
    }
    co_return FeedbackSender{};
}

QCoro::Task<void> saveFeedbackSender(LocalStorage &storage, FeedbackSender sender)
{
    QCoro::Task<void> writing = storage.set(LocalStorageKeys::feedbackSender, QVariant(sender.toJson()));
    co_await std::move(writing);
}

} // namespace quillion::features
