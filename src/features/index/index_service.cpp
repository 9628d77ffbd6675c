#include "features/index/index_service.h"

namespace quillion::features {

SearchStatement LocalDbIndexServiceImpl::sql(const QString &query) const
{
    SearchStatement statement;
    if (query.isEmpty()) {
        statement.sql = QStringLiteral("SELECT data_id AS id, title FROM xenon_index ORDER BY title");
    } else {
        statement.sql = QStringLiteral("SELECT data_id AS id, title FROM xenon_index WHERE title LIKE ? ESCAPE '\\' ORDER BY title");
        // What the reader typed is literal; only the trailing wildcard is ours.
        statement.arguments << (likeLiteral(query) + QLatin1Char('%'));
    }
    return statement;
}

} // namespace quillion::features
