#pragma once

#include "features/app_info/package_info.h"
#include "utils/provider.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace quillion::features {

// The running application's own record, as the platform reports it.
class PackageInfoRepository {
public:
    virtual ~PackageInfoRepository() = default;
    virtual QCoro::Task<PackageInfo> getPackageInfo() = 0;
};

// The record this build was made with (name, version and build number are
// build settings; the registry may be given another for tests).
class PackageInfoPlusRepository : public PackageInfoRepository {
public:
    explicit PackageInfoPlusRepository(PackageInfo info) : m_info(std::move(info)) {}
    QCoro::Task<PackageInfo> getPackageInfo() override;

private:
    PackageInfo m_info;
};

// packageInfoProvider: the record, computed once per holder.
std::shared_ptr<AsyncProvider<PackageInfo>> makePackageInfoProvider(std::shared_ptr<PackageInfoRepository> repository);

} // namespace quillion::features

namespace quillion {
using namespace features;
}
