/*
 * Shows the version in one centred label fed by a shared provider. The constructor builds the
 * label, subscribes to the provider and then reads it once; after that, each changed signal makes
 * sync work the text out again.
 */
#include "features/app_info/views/package_info_widget.h"
#include "utils/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillion::features {

PackageInfoWidget::PackageInfoWidget(std::shared_ptr<AsyncProvider<PackageInfo>> packageInfo, QWidget *parent)
    : QWidget(parent), m_packageInfo(std::move(packageInfo))
{
    setObjectName(QStringLiteral("packageInfo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    m_label = new QLabel(this);
    m_label->setFont(AppTheme::font(TextStyle::bodySmall));
    m_label->setAlignment(Qt::AlignCenter);
    AppTheme::follow(m_label, [label = m_label] {
        label->setStyleSheet(QStringLiteral("color: %1").arg(cssColor(withOpacity(AppTheme::scheme().onSurface, 0.38))));
    });
    layout->addWidget(m_label);
    connect(m_packageInfo.get(), &ProviderBase::changed, this, &PackageInfoWidget::sync);
    sync();
}

QString PackageInfoWidget::text() const { return m_label->text(); }

void PackageInfoWidget::sync()
{
    const auto info = m_packageInfo->value().valueOrNull();
    // Version 1.4.0 gives "v1.4.0"; no value or an empty version gives an empty text, so a lone
    // "v" is not shown.
    m_label->setText(info && !info->version.isEmpty() ? QStringLiteral("v") + info->version : QString());
}

} // namespace quillion::features
