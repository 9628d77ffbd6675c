#pragma once

#include <QString>

namespace quillion::shared {

struct Reference {
    int id = 0;
    QString title; // empty when the stored title is null
    QString body;
    bool operator==(const Reference &) const = default;
};

} // namespace quillion::shared

namespace quillion {
using namespace shared;
}
