#include "features/updates/views/updates_view.h"
#include "utils/run_async.h"
#include "utils/theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillion::features {

UpdatesView::UpdatesView(UpdatesController &controller, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(0);
    m_download = new QPushButton(tr("Download Updates"), this);
    m_download->setObjectName(QStringLiteral("downloadUpdates"));
    m_download->setProperty("kind", QStringLiteral("filled"));
    m_download->setCursor(Qt::PointingHandCursor);
    m_download->setFont(AppTheme::font(TextStyle::labelLarge));
    column->addWidget(m_download);
    column->addStretch(1);
    UpdatesController *c = &controller;
    // Not awaited: the overlay shows the progress, snack bars the outcome.
    connect(m_download, &QPushButton::clicked, this, [c] { runDetached(c->downloadUpdates()); });
}

} // namespace quillion::features
