#pragma once

#include "features/settings/feedback_sender.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace quillion::utils {
class DioClient;
}
namespace quillion { using namespace utils; }

namespace quillion::features {

class SettingsService {
public:
    virtual ~SettingsService() = default;
    // Sends the message to the publisher; completes when the publisher has answered.
    virtual QCoro::Task<void> sendFeedback(QString message) = 0;
};

// Posts to "/contact/" of the publisher API, from the sender it holds.
class SettingsServiceImpl : public SettingsService {
public:
    explicit SettingsServiceImpl(DioClient &dio) : m_dio(dio) {}

    const FeedbackSender &sender() const { return m_sender; }
    void setSender(FeedbackSender sender) { m_sender = std::move(sender); }

    QCoro::Task<void> sendFeedback(QString message) override;

private:
    DioClient &m_dio;
    FeedbackSender m_sender;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
