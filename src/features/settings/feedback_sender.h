#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace quillion::shared {
class LocalStorage;
}
namespace quillion { using namespace shared; }

namespace quillion::features {

// Who a feedback message is from; typed into the form and kept in the
// preference store.
struct FeedbackSender {
    QString firstName;
    QString lastName;
    QString email;

    // First name, one blank, last name: also when either is empty.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }

    QJsonObject toJson() const;
    static FeedbackSender fromJson(const QJsonObject &json);
    bool operator==(const FeedbackSender &) const = default;
};

// The body of the "/contact/" request; the message goes as typed.
QVariantMap feedbackBody(const FeedbackSender &sender, const QString &message);

// The stored sender; an empty one when none was stored or the record cannot be read.
QCoro::Task<FeedbackSender> loadFeedbackSender(LocalStorage &storage);
QCoro::Task<void> saveFeedbackSender(LocalStorage &storage, FeedbackSender sender);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
