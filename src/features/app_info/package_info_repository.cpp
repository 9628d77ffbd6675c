#include "features/app_info/package_info_repository.h"

namespace quillion::features {

QCoro::Task<PackageInfo> PackageInfoPlusRepository::getPackageInfo() { co_return m_info; }

std::shared_ptr<AsyncProvider<PackageInfo>> makePackageInfoProvider(std::shared_ptr<PackageInfoRepository> repository)
{
    // The provider holds its repository: both go with the last watcher.
    return makeQObjectShared<AsyncProvider<PackageInfo>>(QStringLiteral("packageInfoProvider"),
                                                        [repository] { return repository->getPackageInfo(); });
}

} // namespace quillion::features
