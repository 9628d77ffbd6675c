#include "search_tests.h"

#include <QCoreApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestSearchListController t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestSearchIndex t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
