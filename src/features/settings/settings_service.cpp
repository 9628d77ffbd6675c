/*
 * Posts the message with the sender held at that moment; the response is dropped, and an exception
 * reaches the caller.
 */
#include "features/settings/settings_service.h"
#include "utils/http_client.h"

namespace quillion::features {

QCoro::Task<void> SettingsServiceImpl::sendFeedback(QString message)
{
    QCoro::Task<HttpResponse> posting = m_dio.post(QStringLiteral("/contact/"), feedbackBody(m_sender, message));
    co_await std::move(posting);
}

} // namespace quillion::features
