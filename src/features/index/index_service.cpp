#include "features/index/index_service.h"

namespace quillion::features {

SearchStatement LocalDbIndexServiceImpl::sql(const QString &query) const
{
    SearchStatement statement;
    if (query.isEmpty()) {
        statement.sql = QStringLiteral("SELECT data_id AS id, title FROM xenon_index ORDER BY title");
    } else {
        statement.sql = QStringLiteral("SELECT data_id AS id, title FROM xenon_index WHERE title LIKE ? ORDER BY title");
        statement.arguments << (query + QLatin1Char('%'));
    }
    return statement;
}

} // namespace quillion::features
