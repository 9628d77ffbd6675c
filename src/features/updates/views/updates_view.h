#pragma once

#include "features/updates/updates_controller.h"

#include <QWidget>

class QPushButton;

namespace quillion::features {

// The "Updates" destination: one button that downloads and applies the
// pending updates; the overlay and snack bars tell the rest.
class UpdatesView : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesView(UpdatesController &controller, QWidget *parent = nullptr);
    QPushButton *downloadButton() const { return m_download; }

private:
    QPushButton *m_download;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
