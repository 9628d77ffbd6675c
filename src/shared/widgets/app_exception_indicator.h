#pragma once

#include <QCoreApplication>
#include <QWidget>

class QLabel;

namespace quillion::shared {

// A centred title (default "Something went wrong") in the small headline
// style and, when given, a message 16 pixels below it; padding 16 × 32.
class AppExceptionIndicator : public QWidget {
    Q_OBJECT
public:
    explicit AppExceptionIndicator(const QString &title = {}, const QString &message = {}, QWidget *parent = nullptr);
    static QString defaultTitle() { return QCoreApplication::translate("AppExceptionIndicator", "Something went wrong"); }

    QString title() const;
    QString message() const; // empty when none

private:
    QLabel *m_title;
    QLabel *m_message = nullptr;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
