#pragma once

#include "features/app_info/package_info.h"
#include "utils/provider.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace quillion::features {

// The application's version at the foot of the side menu: "v" and the
// version, small and dimmed; empty while loading, on failure and without one.
class PackageInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit PackageInfoWidget(std::shared_ptr<AsyncProvider<PackageInfo>> packageInfo, QWidget *parent = nullptr);
    QString text() const;

private:
    void sync();

    std::shared_ptr<AsyncProvider<PackageInfo>> m_packageInfo;
    QLabel *m_label;
};

} // namespace quillion::features

namespace quillion {
using namespace features;
}
